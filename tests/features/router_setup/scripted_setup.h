/*
 * Stands in for the router-facing steps of FactorySetup, so factory-setup flows run without a
 * router. precheck returns the wan field. start reports a step, then may wait on gate and may
 * throw, before reporting a second step and returning a fixed name. finish reports a step, may
 * throw, then returns a fixed result with five profiles and a start card code. postcheck returns
 * fixed check lines. Tests set wan, the failure pointers and holdStart before the flow runs, and
 * call letGo() to release a held start.
 */
#pragma once

// A factory setup played without a router: each step answers what the test set, and the start
// can be held until the test lets it go.

#include "features/router_setup/factory_setup.h"

#include <QCoroSignal>
#include <QObject>

namespace tavix::test {

class ScriptedSetup : public router_setup::FactorySetup {
public:
    using FactorySetup::FactorySetup;

    // The default precheck answer is a link that is up with a bound client and an address; set it
    // to nullopt for a precheck that finds nothing.
    std::optional<mikrotik::WanStatus> wan = mikrotik::WanStatus{true, true, QStringLiteral("bound"),
                                                                 QStringLiteral("192.0.2.7")};
    // When set, the step rethrows it after its first step line, so listeners see progress before
    // the failure.
    std::exception_ptr startFailure;
    std::exception_ptr finishFailure;
    bool holdStart = false;
    QObject gate; // its name changes to let a held start go on

    // Appending a dot always gives a different name, so objectNameChanged fires on every call;
    // setting the same name again would emit nothing.
    void letGo() { gate.setObjectName(gate.objectName() + u'.'); }

    QCoro::Task<std::optional<mikrotik::WanStatus>> precheck() override { co_return wan; }
    QCoro::Task<QString> start(router_setup::FactorySetupSpec, router_setup::StepListener onStep) override {
        onStep(QStringLiteral("نسخة احتياطية من برمجة الراوتر الحالية"));
        if (holdStart) {
            // Only the next name change wakes it, so letGo() must be called after start has
            // reached this wait.
            co_await qCoro(&gate, &QObject::objectNameChanged);
        }
        if (startFailure) {
            std::rethrow_exception(startFailure);
        }
        onStep(QStringLiteral("مسح الراوتر وبدء البرمجة"));
        co_return QStringLiteral("tavix-before-setup-20261217-0430");
    }
    QCoro::Task<router_setup::RouterSetupResult> finish(router_setup::FactorySetupSpec,
                                                        router_setup::StepListener onStep) override {
        onStep(QStringLiteral("انتظار إقلاع الراوتر على 10.10.10.1 — اتصل بشبكة «Cafe»"));
        if (finishFailure) {
            std::rethrow_exception(finishFailure);
        }
        router_setup::RouterSetupResult result;
        result.scripts = {QStringLiteral("أُضيف عدّاد الزمن (Vuvazuv_Time)"), QStringLiteral("أُضيف عدّاد البيانات (Vuvazuv_Data)")};
        result.profiles = {QStringLiteral("1M"), QStringLiteral("2M"), QStringLiteral("4M"), QStringLiteral("8M"),
                           QStringLiteral("FULL")};
        result.startCardCode = QStringLiteral("K7MXQ2");
        onStep(QStringLiteral("تمّت البرمجة"));
        co_return result;
    }
    QCoro::Task<QStringList> postcheck() override {
        co_return QStringList{QStringLiteral("✓ الإنترنت يعمل (192.0.2.7)"), QStringLiteral("✓ عدّاد الزمن يعمل"),
                              QStringLiteral("✗ بروفايلات بلا ختم: default")};
    }
};

} // namespace tavix::test
