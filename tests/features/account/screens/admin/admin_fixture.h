#pragma once

// The administration panel's tests: the account tab's container on the local back ends (real
// files), with every call of the document store logged and holdable, accounts written straight
// into the store, and the dialogs of a tab answered by the test.

#include "core/cloud/account_profile.h"
#include "core/cloud/cloud_bootstrap.h"
#include "core/cloud/local_cloud_database.h"
#include "features/account/account_tab_fixture.h"
#include "features/account/screens/admin/admin_common.h"
#include "support/logging_store.h"

#include <QProcess>
#include <QVariantMap>
#include <functional>
#include <map>

namespace tavix::test {

class AdminTest : public AccountTabTest {
protected:
    void beforeReads() override {
        container->overrideWith(cloud::documentStoreProvider, [this](state::Ref &ref) {
            store = std::make_shared<LoggingStore>(cloud::buildDocumentStore(ref));
            return std::shared_ptr<cloud::DocumentStore>(store);
        });
    }

    // The first local account: the administrator.
    QString signUpOwner() {
        return registerWithProfile(QStringLiteral("owner@example.com"), QStringLiteral("المالك"));
    }

    // Writes the accounts as their documents, a few hundred per commit.
    void seed(const QList<cloud::AccountProfile> &accounts) {
        QList<cloud::DocumentWrite> writes;
        for (const cloud::AccountProfile &a : accounts) {
            cloud::DocumentFields fields = a.toMap(clock->now());
            if (a.disabled) {
                fields.insert(QStringLiteral("disabledBy"), QStringLiteral("admin"));
            }
            writes << cloud::DocumentWrite::replace(QStringLiteral("users/") + a.uid, fields);
            if (writes.size() == 400) {
                test::waitFor(store->commit(std::exchange(writes, {})));
            }
        }
        test::waitFor(store->commit(writes));
    }
    void put(const QString &path, cloud::DocumentFields fields) {
        test::waitFor(store->commit({cloud::DocumentWrite::replace(path, std::move(fields))}));
    }
    cloud::DocumentSnapshot doc(const QString &path) { return test::waitFor(store->get(path)); }
    QList<cloud::DocumentSnapshot> all(const QString &collection) {
        return test::waitFor(store->query(cloud::DocumentQuery::collection(collection)));
    }

    // Every polled stream reads again, and the reads arrive.
    void poll() {
        cloud::LiveData::refreshNow();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Answers each dialog of `tab` from `answers` by kind (absent: closed without an answer) and
    // notes each question as "kind: title / text".
    void answer(account::admin::AdminTabController &tab, std::map<QString, QVariant> answers) {
        QObject::connect(&tab, &account::admin::AdminTabController::dialogRequested, &tab,
                         [this, &tab, answers](const QString &kind, const QVariantMap &args) {
                             asked << kind + QStringLiteral(": ") +
                                          args.value(QStringLiteral("title")).toString() +
                                          QStringLiteral(" / ") +
                                          args.value(QStringLiteral("text")).toString();
                             askedArgs << args;
                             const auto given = answers.find(kind);
                             tab.answer(given != answers.end() ? given->second : QVariant());
                         });
    }

    // What the sqlite3 program prints for `sql` on the local back end's file.
    QString sqlite(const QString &sql) {
        QProcess process;
        process.start(QStringLiteral("sqlite3"), {cloud::localCloudDatabasePath(db()->path()), sql});
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    std::shared_ptr<LoggingStore> store;
    QList<QVariantMap> askedArgs;
};

} // namespace tavix::test
