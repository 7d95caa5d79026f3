#pragma once

// The print studio over a fresh database file, signed in as an operator, with its own media
// folder and the test clock at 7 March 2026, 09:30.

#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "core/settings/settings_store.h"
#include "engines/support/engine_test_support.h"
#include "features/print_studio/print_studio_controller.h"
#include "support/container_fixture.h"
#include "support/test_paths.h"

namespace tavix::test {

class StudioTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        usePackagedDataDirectory();
        clock->set(QDateTime(QDate(2026, 3, 7), QTime(9, 30)));
        account->signInAsOperator();
        media = media::MediaStore::create(scratchDir() + QStringLiteral("/data"));
        container->overrideWithValue(media::mediaStoreProvider, media);
        future(routers::activeRouterIdProvider);
    }

    std::shared_ptr<settings::SettingsStore> store() { return read(settings::settingsStoreProvider); }
    void put(const QString &key, const QString &value) { test::waitFor(store()->set(key, value)); }
    std::optional<QString> stored(const QString &key) { return test::waitFor(store()->get(key)); }

    studio::PrintStudioController &open() {
        studio = read(studio::printStudioProvider);
        test::waitFor(studio->initialized());
        return *studio;
    }
    const studio::StudioState &state() const { return studio->state(); }

    std::shared_ptr<media::MediaStore> media;
    std::shared_ptr<studio::PrintStudioController> studio;
};

} // namespace tavix::test
