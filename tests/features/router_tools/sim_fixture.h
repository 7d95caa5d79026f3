#pragma once

// The simulated router over the API behind the container's emergency lock, as the
// application-wide client, with a vault on a real SQLite file and the screens built offscreen.

#include "core/audit/audit_log.h"
#include "core/cloud/app_config.h"
#include "core/security/emergency_lock.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/client/lock_guarded_client.h"
#include "radar_fixture.h"
#include "router_sim.h"
#include "support/screen_view.h"
#include "ui/kit/snack.h"

namespace tavix::test {

class SimScreenTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        sim.setLogin(u"admin"_s, u"secret"_s);
        ASSERT_TRUE(sim.listen());
        test::waitFor(read(security::emergencyLockProvider)->waitReady());
        mikrotik::api::RouterOsApiConfig config;
        config.host = u"127.0.0.1"_s;
        config.user = u"admin"_s;
        config.password = u"secret"_s;
        config.port = unreachable ? quint16(1) : sim.port();
        config.clock = clock;
        api = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
        std::shared_ptr<mikrotik::MikroTikClient> guarded = std::make_shared<mikrotik::LockGuardedMikroTikClient>(
            api, [this] { return read(security::emergencyLockProvider); });
        container->overrideWith(mikrotik::mikrotikClientProvider, [guarded](state::Ref &) { return guarded; });
        vault = std::make_shared<CountingCards>(db(), [](const QString &) {});
        std::shared_ptr<cards::CardsRepository> repository = vault;
        container->overrideWithValue(cards::cardsRepositoryProvider, repository);
        ui_kit::AppSnack::instance().hide();
        ui_kit::AppSnack::instance().attachHost();
    }
    void TearDown() override {
        screen.reset();
        ui_kit::AppSnack::instance().detachHost();
        api->close();
        ContainerTest::TearDown();
    }

    void switches(std::initializer_list<const char *> on, bool loaded = true) {
        cloud::AppConfig config;
        config.loaded = loaded;
        for (const char *key : on) {
            config.features.insert(QString::fromLatin1(key), true);
        }
        container->setState(cloud::appConfigProvider, config);
    }
    QQuickItem *open(const char *url) {
        screen = std::make_unique<ScreenView>(*container);
        return screen->load(url);
    }
    // Answers the question shown over the screen; false when there is none.
    bool answer(bool confirm) {
        QObject *dialog = nullptr;
        if (!waitUntil([&] {
                dialog = screen->view->rootObject()->findChild<QObject *>(u"confirmDialog"_s);
                return dialog && dialog->property("visible").toBool();
            })) {
            return false;
        }
        QMetaObject::invokeMethod(dialog, "answered", Q_ARG(QVariant, QVariant(confirm)));
        QMetaObject::invokeMethod(dialog, "close");
        return true;
    }
    bool questionShown() const {
        QObject *dialog = screen->view->rootObject()->findChild<QObject *>(u"confirmDialog"_s);
        return dialog && dialog->property("visible").toBool();
    }
    QString questionText() const {
        QObject *dialog = screen->view->rootObject()->findChild<QObject *>(u"confirmDialog"_s);
        return dialog ? dialog->property("title").toString() + u" / "_s + dialog->property("text").toString()
                      : QString();
    }
    // An item by name through the visual tree too (the rows and headers of views hang only there).
    static QQuickItem *inTree(QQuickItem *from, const QString &name) {
        if (!from || from->objectName() == name) {
            return from;
        }
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = inTree(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return inTree(screen->view->rootObject(), name); }
    bool shows(const QString &name) const {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    QString snack() const { return ui_kit::AppSnack::instance().message(); }
    QStringList audit() {
        return rows(u"SELECT entity_type, entity_id, details_json FROM audit_log WHERE action = 'admin.router_action' "
                    "ORDER BY id"_s);
    }
    int received(const QString &command) const { return int(sim.received(command).size()); }
    void lock() { test::waitFor(read(security::emergencyLockProvider)->lock(u"اختبار"_s)); }

    bool unreachable = false;
    routersim::RouterSim sim;
    std::shared_ptr<mikrotik::api::RouterOsApiClient> api;
    std::shared_ptr<CountingCards> vault;
    std::unique_ptr<ScreenView> screen;
};

} // namespace tavix::test
