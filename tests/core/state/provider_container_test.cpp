#include "core/state/provider_container.h"
#include "support/wait.h"

#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace tavix::state;
using namespace std::chrono_literals;

namespace {

int baseBuilds = 0;
int baseDisposals = 0;
int derivedBuilds = 0;
int derivedDisposals = 0;

const StateProvider<int> seedProvider{QStringLiteral("seed"), [](Ref &) { return 1; }};

struct Service {
    int value;
};

const Provider<std::shared_ptr<Service>> serviceProvider{QStringLiteral("service"), [](Ref &ref) {
                                                             ++baseBuilds;
                                                             ref.onDispose([] { ++baseDisposals; });
                                                             return std::make_shared<Service>(
                                                                 Service{ref.watch(seedProvider) * 10});
                                                         }};

const Provider<int> derivedProvider{QStringLiteral("derived"), [](Ref &ref) {
                                        ++derivedBuilds;
                                        ref.onDispose([] { ++derivedDisposals; });
                                        return ref.watch(serviceProvider)->value + 1;
                                    }};

class ProviderContainerTest : public ::testing::Test {
protected:
    void SetUp() override { baseBuilds = baseDisposals = derivedBuilds = derivedDisposals = 0; }
};

TEST_F(ProviderContainerTest, BuildsOnFirstReadAndSharesTheValue) {
    ProviderContainer container;
    EXPECT_FALSE(container.exists(serviceProvider));
    EXPECT_EQ(baseBuilds, 0);

    const auto first = container.read(serviceProvider);
    const auto second = container.read(serviceProvider);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(baseBuilds, 1);
    EXPECT_TRUE(container.exists(serviceProvider));
}

TEST_F(ProviderContainerTest, RebuildsDependentsOnWatchedChangeDisposingOldValueOnce) {
    {
        ProviderContainer container;
        EXPECT_EQ(container.read(derivedProvider), 11);
        const Service *before = container.read(serviceProvider).get();

        container.setState(seedProvider, 2);
        EXPECT_EQ(baseDisposals, 1);
        EXPECT_EQ(derivedDisposals, 1);
        EXPECT_EQ(container.read(derivedProvider), 21);
        EXPECT_EQ(baseBuilds, 2);
        EXPECT_EQ(derivedBuilds, 2);
        EXPECT_NE(container.read(serviceProvider).get(), before);
    }
    // The container's end disposes each live value once more, nothing twice.
    EXPECT_EQ(baseDisposals, 2);
    EXPECT_EQ(derivedDisposals, 2);
}

TEST_F(ProviderContainerTest, InvalidateDisposesAndListenersSeeTheRebuild) {
    ProviderContainer container;
    int notified = 0;
    int seen = 0;
    auto subscription = container.listen(derivedProvider, [&] {
        ++notified;
        seen = container.read(derivedProvider);
    });
    container.read(derivedProvider);

    container.invalidate(serviceProvider);
    EXPECT_EQ(baseDisposals, 1);
    EXPECT_EQ(derivedDisposals, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(seen, 11);
    EXPECT_EQ(baseBuilds, 2);

    subscription.cancel();
    container.invalidate(serviceProvider);
    EXPECT_EQ(notified, 1);
}

TEST_F(ProviderContainerTest, OverridesReplaceTheBuildBeforeFirstRead) {
    ProviderContainer container;
    container.overrideWithValue(seedProvider, 5);
    EXPECT_EQ(container.read(derivedProvider), 51);
    EXPECT_THROW(container.overrideWithValue(seedProvider, 6), std::logic_error);
}

const Provider<int> selfProvider{QStringLiteral("self"), [](Ref &ref) { return ref.watch(selfProvider); }};

TEST_F(ProviderContainerTest, CycleIsRefused) {
    ProviderContainer container;
    EXPECT_THROW(container.read(selfProvider), std::logic_error);
}

// ---- async providers ----

const StateProvider<int> delayProvider{QStringLiteral("delay"), [](Ref &) { return 20; }};

const AsyncProvider<int> slowProvider{QStringLiteral("slow"), [](Ref &ref) -> QCoro::Task<int> {
                                          const int delay = ref.watch(delayProvider);
                                          if (delay < 0) {
                                              throw std::runtime_error("negative delay");
                                          }
                                          QTimer timer;
                                          timer.setSingleShot(true);
                                          timer.start(std::chrono::milliseconds(delay));
                                          co_await timer;
                                          co_return delay * 2;
                                      }};

TEST_F(ProviderContainerTest, AsyncProviderGoesFromLoadingToValueAndKeepsPreviousWhileReloading) {
    ProviderContainer container;
    EXPECT_TRUE(container.read(slowProvider).isLoading());
    EXPECT_FALSE(container.read(slowProvider).isReloading());

    EXPECT_EQ(tavix::test::waitFor(container.future(slowProvider)), 40);
    EXPECT_TRUE(container.read(slowProvider).hasData());

    container.setState(delayProvider, 10);
    const auto &reloading = container.read(slowProvider);
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_EQ(reloading.value(), 40);

    EXPECT_EQ(tavix::test::waitFor(container.future(slowProvider)), 20);
}

TEST_F(ProviderContainerTest, AsyncProviderErrorIsExposedAndRethrown) {
    ProviderContainer container;
    container.overrideWithValue(delayProvider, -1);
    EXPECT_THROW(tavix::test::waitFor(container.future(slowProvider)), std::runtime_error);
    EXPECT_TRUE(container.read(slowProvider).hasError());
}

TEST_F(ProviderContainerTest, StaleAsyncResultIsDropped) {
    ProviderContainer container;
    container.read(slowProvider); // first build with delay 20
    container.setState(delayProvider, 60);
    container.setState(delayProvider, 5); // only this build may settle
    EXPECT_EQ(tavix::test::waitFor(container.future(slowProvider)), 10);
    tavix::test::waitUntil([] { return false; }, 100ms); // let the older timers fire
    EXPECT_EQ(container.read(slowProvider).value(), 10);
}

const AsyncProvider<int> immediateProvider{QStringLiteral("immediate"),
                                           [](Ref &) -> QCoro::Task<int> { co_return 7; }};

TEST_F(ProviderContainerTest, AsyncProviderFinishingDuringItsBuildSettles) {
    ProviderContainer container;
    EXPECT_EQ(container.read(immediateProvider).value(), 7);
    EXPECT_TRUE(container.read(immediateProvider).hasData());
}

} // namespace
