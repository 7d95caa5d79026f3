#include "features/vault/export_commands_controller.h"

#include "features/vault/window_sheet.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "engines/export/export_providers.h"
#include "engines/export/router_commands_service.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoro/QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::vault {

namespace {

std::vector<exports::ExportFile> filesOf(const exports::RouterCommandsScript &script) {
    std::vector<exports::ExportFile> files;
    for (const exports::RouterCommandChunk &chunk : script.chunks) {
        files.push_back({(chunk.text + u'\n').toUtf8(), chunk.fileName});
    }
    return files;
}

QString quoted(const QString &text) { return u'"' + text + u'"'; }

} // namespace

ExportCommandsController::ExportCommandsController(QObject *parent)
    : QObject(parent),
      m_container(state::viewContainer()) {}

ExportCommandsController::ExportCommandsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent),
      m_container(&container) {}

ExportCommandsController::~ExportCommandsController() { *m_alive = false; }

void ExportCommandsController::open(cards::CardBatch batch, std::optional<QList<cards::HotspotCard>> cards,
                                    std::shared_ptr<ExportOutcome> outcome) {
    m_batch = std::move(batch);
    m_cards = std::move(cards);
    if (outcome) {
        m_outcome = std::move(outcome);
    }
    Q_EMIT changed();
    rebuild();
}

QString ExportCommandsController::headline() const {
    const QString count = m_script ? QString::number(m_script->cardCount) + u" كارت"_s : u"…"_s;
    return isolated(m_batch.id) + u" • "_s + count + u" • الباقة "_s + isolated(m_batch.profile);
}

QString ExportCommandsController::splitSubtitle() const {
    return u"لصق طويل جداً قد يتوقف في Winbox — "_s + QString::number(m_options.clampedChunkSize()) +
           u" سطر لكل جزء"_s;
}

QString ExportCommandsController::profileSubtitle() const {
    return u"سطر إضافي يتحقق من "_s + quoted(m_batch.profile) + u" قبل إضافة المستخدمين"_s;
}

QStringList ExportCommandsController::pills() const {
    if (!m_script) {
        return {};
    }
    const int parts = partCount();
    return {QString::number(m_script->commandLines()) + u" سطر أمر"_s,
            parts == 1 ? u"ملف واحد"_s : QString::number(parts) + u" ملف/جزء"_s,
            u"احتساب الزمن: "_s + card_time_mode::label(m_script->timeMode), m_script->chunks.first().fileName};
}

QString ExportCommandsController::readyText() const {
    if (!m_script) {
        return {};
    }
    return u"جاهز: "_s + QString::number(m_script->commandLines()) + u" سطر أمر لـ "_s +
           QString::number(m_script->cardCount) + u" كارت. اضغط "_s + quoted(u"حفظ .rsc"_s) + u" أو "_s +
           quoted(u"نسخ"_s) + u" — لا حاجة لقراءة النص."_s;
}

QString ExportCommandsController::previewText() const {
    if (!m_script) {
        return {};
    }
    const QStringList lines = m_script->chunks.first().text.split(u'\n');
    QStringList shown = lines.mid(0, 9);
    if (lines.size() >= 10) {
        shown.append(u"…"_s);
    }
    return shown.join(u'\n');
}

QString ExportCommandsController::saveLabel() const {
    return partCount() > 1 ? u"حفظ "_s + QString::number(partCount()) + u" ملف"_s : u"حفظ .rsc"_s;
}

void ExportCommandsController::rebuild() { spawn(build(), u"export commands sheet"_s); }

void ExportCommandsController::changeOptions(const exports::RouterCommandOptions &options) {
    if (m_busy || options == m_options) {
        return;
    }
    m_options = options;
    rebuild();
}

void ExportCommandsController::setSplit(bool on) { changeOptions(m_options.copyWith({.split = on})); }
void ExportCommandsController::setChunkSize(int size) { changeOptions(m_options.copyWith({.chunkSize = size})); }
void ExportCommandsController::setIncludeProfileLine(bool on) {
    changeOptions(m_options.copyWith({.includeProfileLine = on}));
}

void ExportCommandsController::togglePreview() {
    m_showText = !m_showText;
    Q_EMIT changed();
}

void ExportCommandsController::copy() {
    if (canAct()) {
        spawn(runCopy(), u"export commands copy"_s);
    }
}
void ExportCommandsController::save() {
    if (canAct()) {
        spawn(runSave(), u"export commands save"_s);
    }
}
void ExportCommandsController::share() {
    if (canAct()) {
        spawn(runShare(), u"export commands share"_s);
    }
}

void ExportCommandsController::close() {
    *m_alive = false;
    Q_EMIT closed();
}

void ExportCommandsController::tell(const QString &text) {
    ui_kit::AppSnack &snack = ui_kit::AppSnack::instance();
    snack.hide();
    snack.show(text);
}

QCoro::Task<> ExportCommandsController::build() {
    if (!m_container) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        if (m_baseName.isEmpty()) {
            std::shared_ptr<exports::ExportEngine> engine = m_container->read(exports::exportEngineProvider);
            const QString base = co_await engine->nextSequencedBase(m_batch.id, m_batch.profile);
            if (!*alive) {
                co_return;
            }
            m_baseName = base;
        }
        std::shared_ptr<exports::RouterCommandsService> service =
            m_container->read(exports::routerCommandsServiceProvider);
        exports::RouterCommandsScript script;
        if (m_cards) {
            script = co_await service->buildFor(m_batch, *m_cards, m_baseName, m_options);
        } else {
            script = co_await service->buildForBatch(m_batch.id, m_baseName, m_options);
        }
        if (!*alive) {
            co_return;
        }
        m_script = std::move(script);
    } catch (...) {
        if (!*alive) {
            co_return;
        }
        m_error = userErrorText(std::current_exception());
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<bool> ExportCommandsController::record(QString channel) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<ExportOutcome> outcome = m_outcome;
    if (!m_container || !m_script) {
        co_return false;
    }
    std::shared_ptr<exports::RouterCommandsService> service = m_container->read(exports::routerCommandsServiceProvider);
    const exports::RouterCommandsScript script = *m_script;
    std::exception_ptr failure;
    try {
        co_await service->markExported(script.batchId, script.cardCount, channel, int(script.chunks.size()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (*alive) {
            tell(userErrorText(failure));
        }
        co_return false;
    }
    outcome->exported = true;
    if (*alive) {
        Q_EMIT changed();
    }
    co_return true;
}

QCoro::Task<> ExportCommandsController::runCopy() {
    const exports::RouterCommandsScript script = *m_script;
    QGuiApplication::clipboard()->setText(script.text());
    const std::shared_ptr<bool> alive = m_alive;
    co_await record(u"copy"_s);
    if (!*alive) {
        co_return;
    }
    const qsizetype parts = script.chunks.size();
    tell(parts == 1 ? u"نُسخت الأوامر إلى الحافظة"_s
                    : u"نُسخت كل الأجزاء ("_s + QString::number(parts) + u") — الصقها جزءاً جزءاً"_s);
}

QCoro::Task<> ExportCommandsController::runSave() {
    const std::shared_ptr<bool> alive = m_alive;
    const exports::RouterCommandsScript script = *m_script;
    try {
        std::shared_ptr<exports::ExportEngine> engine = m_container->read(exports::exportEngineProvider);
        const QStringList paths = co_await engine->saveBytesMany(filesOf(script));
        if (paths.isEmpty()) {
            co_return; // the user cancelled
        }
        const bool recorded = co_await record(u"save"_s);
        if (!recorded || !*alive) {
            co_return;
        }
        tell(paths.size() == 1 ? u"حُفظ في: "_s + paths.first()
                               : u"حُفظت "_s + QString::number(paths.size()) + u" ملفات، أولها: "_s + paths.first());
    } catch (...) {
        if (*alive) {
            tell(userErrorText(std::current_exception()));
        }
    }
}

QCoro::Task<> ExportCommandsController::runShare() {
    const std::shared_ptr<bool> alive = m_alive;
    const exports::RouterCommandsScript script = *m_script;
    const QString subject = u"أوامر المايكروتيك — "_s + script.batchId;
    try {
        std::shared_ptr<exports::ExportEngine> engine = m_container->read(exports::exportEngineProvider);
        std::vector<exports::ExportFile> files = filesOf(script);
        exports::ShareResult result;
        if (files.size() == 1) {
            result = co_await engine->shareBytes(files.front().bytes, files.front().fileName, u"text/plain"_s, subject);
        } else {
            result = co_await engine->shareBytesMany(std::move(files), subject);
        }
        if (result.shared) {
            co_await record(u"share"_s);
        } else if (result.savedPath) {
            // The desktop could only open a folder with the files in it: they were saved there.
            const bool recorded = co_await record(u"save"_s);
            if (recorded && *alive) {
                tell(result.text);
            }
        }
    } catch (...) {
        if (*alive) {
            tell(userErrorText(std::current_exception()));
        }
    }
}

QCoro::Task<bool> showExportCommandsSheet(QQuickItem *host, cards::CardBatch batch,
                                          std::optional<QList<cards::HotspotCard>> cards) {
    QObject *sheet = createWindowSheet(host, QUrl(u"qrc:/Tavix/Vault/ExportCommandsSheet.qml"_s));
    if (!sheet) {
        co_return false;
    }
    QPointer<ExportCommandsController> controller = sheet->findChild<ExportCommandsController *>(u"controller"_s);
    if (!controller) {
        delete sheet;
        co_return false;
    }
    auto outcome = std::make_shared<ExportOutcome>();
    controller->open(std::move(batch), std::move(cards), outcome);
    QMetaObject::invokeMethod(sheet, "open");
    co_await qCoro(controller.data(), &ExportCommandsController::closed);
    sheet->deleteLater();
    co_return outcome->exported;
}

} // namespace tavix::vault
