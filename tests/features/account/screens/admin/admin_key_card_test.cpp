// The encryption key card on the local back end: generating asks first and publishes, importing
// publishes only another key, and the device's key is told from the published one; the key text
// never reaches the log.

#include "admin_fixture.h"
#include "core/cloud/account_state.h"
#include "features/account/screens/admin/admin_key_card_controller.h"
#include "features/admin_delivery/admin_crypto.h"
#include "features/admin_delivery/admin_key_store.h"

using namespace tavix;
using namespace tavix::account::admin;
using namespace Qt::StringLiterals;

namespace {

// Every message Qt logs while capture is installed is appended here; the first test clears it just
// before installing the handler and scans it for key text at the end.
QStringList logged;
// Installed with qInstallMessageHandler, it replaces the previous handler and only collects, so
// captured messages are not printed; the test restores the previous handler before scanning.
void capture(QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; }

// Each test starts signed in as the first local account, the administrator, and waits until the
// app configuration has loaded, so the card has the published key id from config/app to compare
// against.
class KeyCard : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        signUpOwner();
        ASSERT_TRUE(test::waitUntil([&] { return read(cloud::appConfigProvider).loaded; }));
    }
    // The published key id, read straight from the config/app document in the store rather than
    // through the card.
    QString published() { return doc(u"config/app"_s).fields.value(u"adminKeyId"_s).string(); }
    // The private key text this device holds under the key store's secret name; an empty optional
    // means nothing is stored.
    std::optional<QString> stored() { return test::waitFor(secrets->read(admin_delivery::AdminKeyStore::secretKey)); }
    // Counts the logged writes to config/app, so a test can tell whether an action republished a
    // key.
    qsizetype configWrites() const { return store->writtenUnder(u"config/app"_s).size(); }
};

TEST_F(KeyCard, GeneratingAsksFirstThenStoresAndPublishes) {
    AdminKeyCardController card(*container);
    EXPECT_FALSE(card.hasKey());
    EXPECT_FALSE(card.persistent()); // the test's secrets live in memory
    // One confirm answer of true accepts the generation question; any other kind of dialog would
    // be closed without an answer.
    answer(card, {{u"confirm"_s, true}});
    logged.clear();
    // Capture starts only around generation and export, the steps that handle the key text.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // Key generation is given a 60-second wait.
    test::waitFor(card.runGenerate(), std::chrono::seconds(60));
    // poll() makes the card's streams read again, so it sees the id it has just published and can
    // match it.
    ASSERT_TRUE(test::waitUntil([&] { poll(); return card.hasKey() && card.matches(); }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(u"confirm: توليد مفتاح التعمية / "_s));
    // The first key is asked for without the danger style, unlike a replacement below.
    EXPECT_FALSE(askedArgs[0].value(u"danger"_s).toBool());
    EXPECT_EQ(shown(), u"أُنشئ المفتاح ونُشر نصفه العام — صدّر نسخة منه الآن واحفظها"_s);
    EXPECT_EQ(card.deviceId(), published());
    // keyIdOfPrivate derives the id from the stored private text, tying the device's secret to the
    // id published in config/app.
    EXPECT_EQ(admin_delivery::AdminCrypto::keyIdOfPrivate(*stored()), published());

    // A replacement asks in the danger style; declining keeps the key.
    const QString first = *stored();
    // Drops the earlier answering handler, so only the answers below are given from here on.
    QObject::disconnect(&card, &AdminTabController::dialogRequested, nullptr, nullptr);
    // Declining the confirm stops the replacement; the keyExport dialog is the one runExport
    // raises next.
    answer(card, {{u"confirm"_s, false}, {u"keyExport"_s, false}});
    test::waitFor(card.runGenerate());
    EXPECT_TRUE(asked[1].startsWith(u"confirm: توليد مفتاح جديد يُبطل القديم / "_s));
    EXPECT_TRUE(askedArgs[1].value(u"danger"_s).toBool());
    EXPECT_EQ(*stored(), first);
    test::waitFor(card.runExport());
    // The export dialog carries the stored key as its text, which also shows the declined
    // replacement kept the first key.
    EXPECT_EQ(askedArgs[2].value(u"text"_s).toString(), first);
    qInstallMessageHandler(previous);
    for (const QString &line : logged) {
        EXPECT_FALSE(line.contains(u"PRIVATE KEY"_s)) << line.toStdString();
        // A 30-character slice from inside the key text stands for its body and must not appear in
        // any captured line.
        EXPECT_FALSE(line.contains(first.mid(40, 30))) << line.toStdString();
    }
}

TEST_F(KeyCard, ImportingStoresTheKeyAndPublishesOnlyAnotherOne) {
    // A fresh 1024-bit pair, published before the card exists, so the card starts with a published
    // id and no stored key.
    const admin_delivery::AdminKeyMaterial key = admin_delivery::AdminCrypto::generateKeyPair(1024);
    // The id is published padded with spaces, which the matches() check further down has to see
    // through.
    test::waitFor(admin_delivery::publishAdminKey(repository(), u"  "_s + key.keyId + u" "_s, key.publicDerBase64));
    poll();
    AdminKeyCardController card(*container);
    struct Row {
        const char *name;
        QVariant pasted;
        bool keyStored;
    };
    // The rows run in order against the same card; only the last stores a key, so stored() stays
    // empty through the first three.
    const QList<Row> rows{
        {"cancelled", QVariant(), false},
        {"only spaces", u"   "_s, false},
        {"not a key", u"hello"_s, false},
        {"the published key", u"\n"_s + key.privatePem + u"\n"_s, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row replaces the answering handler so that only its own pasted value is given.
        QObject::disconnect(&card, &AdminTabController::dialogRequested, nullptr, nullptr);
        answer(card, {{u"keyImport"_s, row.pasted}});
        // The write count before the import; no row may change it, since importing the already
        // published key needs no republish.
        const qsizetype writes = configWrites();
        test::waitFor(card.runImport());
        EXPECT_EQ(stored().has_value(), row.keyStored);
        EXPECT_EQ(configWrites(), writes) << "the published key stays";
    }
    // The pasted text had newlines around it, yet what is stored equals the bare PEM.
    EXPECT_EQ(*stored(), key.privatePem);
    EXPECT_EQ(shown(), u"استُورد المفتاح ("_s + key.keyId + u")"_s);
    // Published with spaces around the id: still the same key.
    ASSERT_TRUE(test::waitUntil([&] { poll(); return card.matches(); }));

    // A stored text that is not a key: unreadable, and no republish.
    test::waitFor(secrets->write(admin_delivery::AdminKeyStore::secretKey, u"garbage"_s));
    // Bumping the key revision makes the card read the stored secret again, now text that is no
    // key.
    container->setState(admin_delivery::adminKeyRevisionProvider, 7);
    // hasKey holds for any stored text, while deviceId stays empty when that text cannot be read
    // as a key.
    ASSERT_TRUE(test::waitUntil([&] { return card.hasKey() && card.deviceId().isEmpty(); }));
    EXPECT_FALSE(card.matches());
}

} // namespace
