/*
 * Maps a remote-access status to its path name and to its advice pair, and drives the remote
 * access sheet over the application's router client. diagnose() and enable() spawn runDiagnosis()
 * and runEnable(). Each one sets m_busy, clears the error and awaits the client, then stores
 * either the error text or the new status, plus the set-up for enable. Each emits changed() before
 * and after the await. The getters derive every shown text from m_status and m_setup on each read,
 * and view() picks which pane QML shows from m_busy, m_error and m_setup.
 */
#include "features/routers/remote_access_controller.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace tavix::routers {

using mikrotik::RemoteAccessPath;
using mikrotik::RemoteAccessStatus;

// Any value not matched by a case, unknown included, falls through to the final unknown name.
QString remoteAccessPathName(RemoteAccessPath path) {
    switch (path) {
    case RemoteAccessPath::publicIp:
        return u"publicIp"_s;
    case RemoteAccessPath::backToHome:
        return u"backToHome"_s;
    case RemoteAccessPath::needsRelay:
        return u"needsRelay"_s;
    case RemoteAccessPath::unknown:
        break;
    }
    return u"unknown"_s;
}

QStringList remoteAccessAdvice(const RemoteAccessStatus &status) {
    // Always returns two entries, title then text. adviceTitle and adviceText take them by index
    // and recompute the pair on every read.
    switch (status.path()) {
    case RemoteAccessPath::publicIp:
        return {u"راوترك له عنوان عام"_s,
                u"يمكن تهيئته للوصول عن بُعد الآن: اسم ثابت عبر IP Cloud، شهادة، فتح api-ssl المشفّرة، وإغلاق api غير المشفّرة، وإنشاء مستخدم API بكلمة مرور قوية."_s};
    case RemoteAccessPath::backToHome:
        return {u"راوترك خلف NAT — لكن Back To Home يعمل"_s,
                u"العنوان العام ليس على راوترك، فلن يصله اتصال خارجي مهما فتحت من منافذ.\n\n"
                "الحل المجاني: MikroTik Back To Home — يحوّل راوترك إلى خادم WireGuard تصله من أي مكان عبر ترحيل MikroTik، والتشفير طرفي.\n\n"
                "من وينبوكس: IP ← Cloud ← Back To Home، ثم امسح رمز QR بتطبيق WireGuard على جوالك. بعد اتصال الشبكة الافتراضية استخدم عنوان راوترك المحلي كما تفعل في البيت."_s};
    case RemoteAccessPath::needsRelay: {
        // An empty architecture is replaced by a fallback word; the version is inserted as it
        // stands.
        const QString architecture = status.architecture.isEmpty() ? u"غير معروف"_s : status.architecture;
        return {u"خلف NAT ولا يدعم Back To Home"_s,
                u"العنوان العام ليس على راوترك، وBack To Home يحتاج RouterOS 7.12 فأحدث ومعالج ARM أو ARM64 أو TILE (راوترك: "_s +
                    architecture + u" · "_s + status.version +
                    u").\n\nالحلان الممكنان: اطلب عنواناً عاماً من مزوّد الإنترنت، أو استأجر خادماً صغيراً (VPS) يتصل به الراوتر عبر VPN ويصله التطبيق من خلاله."_s};
    }
    case RemoteAccessPath::unknown:
        break;
    }
    // The unknown path and any unmatched value share this fallback pair.
    return {u"تعذّر الحكم"_s,
            u"لم نتمكن من قراءة العنوان العام أو عناوين الراوتر. فعّل IP Cloud من وينبوكس (IP ← Cloud ← DDNS Enabled) ثم أعد الفحص."_s};
}

RemoteAccessController::RemoteAccessController(QObject *parent)
    : QObject(parent),
      m_container(state::viewContainer()) {}

RemoteAccessController::RemoteAccessController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent),
      m_container(&container) {}

RemoteAccessController::~RemoteAccessController() {
    *m_alive = false;
    // The one-time password goes with the sheet.
    if (m_setup) {
        // Overwrites the characters of this object's password string with spaces before the
        // optional is destroyed.
        m_setup->password.fill(QChar(u' '));
    }
}

// Example of the precedence: an enable that fails after an earlier set-up leaves m_setup filled
// but m_error set, so the view is error, not result. With no flag set and no status yet the view
// stays busy, which is also the state at construction, since m_busy starts true.
QString RemoteAccessController::view() const {
    if (m_busy) {
        return u"busy"_s;
    }
    if (!m_error.isEmpty()) {
        return u"error"_s;
    }
    if (m_setup) {
        return u"result"_s;
    }
    return m_status ? u"diagnosis"_s : u"busy"_s;
}

QString RemoteAccessController::publicAddress() const {
    return m_status && !m_status->publicAddress.isEmpty() ? m_status->publicAddress : u"غير معروف"_s;
}

QString RemoteAccessController::routerAddresses() const {
    return m_status && !m_status->routerAddresses.isEmpty() ? m_status->routerAddresses.join(u"، "_s)
                                                            : u"غير معروفة"_s;
}

QString RemoteAccessController::routerOs() const {
    return m_status ? m_status->version + u"  ·  "_s + m_status->architecture : QString();
}

QString RemoteAccessController::apiSsl() const {
    if (m_status && m_status->apiSslEnabled) {
        return u"مفتوحة على "_s + QString::number(m_status->apiSslPort);
    }
    return u"مغلقة"_s;
}

QString RemoteAccessController::path() const {
    return m_status ? remoteAccessPathName(m_status->path()) : u"unknown"_s;
}

QString RemoteAccessController::adviceTitle() const {
    return m_status ? remoteAccessAdvice(*m_status).value(0) : QString();
}

QString RemoteAccessController::adviceText() const {
    return m_status ? remoteAccessAdvice(*m_status).value(1) : QString();
}

QString RemoteAccessController::enableLabel() const {
    // An existing API user switches the button to a re-setup that keeps the password. renewLabel
    // offers the password change only in that case.
    return m_status && !m_status->apiUser.isEmpty() ? u"أعد التهيئة (بلا تغيير كلمة المرور)"_s
                                                    : u"فعّل الوصول عن بُعد"_s;
}

QString RemoteAccessController::renewLabel() const {
    return m_status && !m_status->apiUser.isEmpty() ? u"تجديد كلمة مرور "_s + m_status->apiUser : QString();
}

QStringList RemoteAccessController::doneSteps() const {
    QStringList lines;
    if (m_setup) {
        for (const QString &step : m_setup->done) {
            lines.append(u"• "_s + step);
        }
    }
    return lines;
}

QStringList RemoteAccessController::warnings() const {
    QStringList lines;
    if (m_setup) {
        for (const QString &warning : m_setup->warnings) {
            lines.append(u"⚠️ "_s + warning);
        }
    }
    return lines;
}

QString RemoteAccessController::remoteAddress() const {
    return m_status ? m_status->remoteAddress() : QString();
}

void RemoteAccessController::diagnose() {
    // Unlike enable(), this has no m_busy guard. m_busy starts true, so such a guard would stop
    // the first diagnosis.
    spawn(runDiagnosis(), u"remote access sheet: diagnosis"_s);
}

void RemoteAccessController::enable(bool rotatePassword) {
    if (!m_busy) {
        spawn(runEnable(rotatePassword), u"remote access sheet: enable"_s);
    }
}

void RemoteAccessController::copy(const QString &value, const QString &label) const {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(value);
    }
    // The snack is shown even when there is no clipboard to write to.
    ui_kit::AppSnack::instance().show(u"نُسخ "_s + label, ui_kit::SnackKind::Info);
}

QCoro::Task<> RemoteAccessController::runDiagnosis() {
    if (!m_container) {
        co_return;
    }
    std::shared_ptr<bool> flag = m_alive;
    // These are frame-local copies of the flag and the container pointer. After an await this
    // object may be gone, so only these copies are checked before anything else is touched.
    QPointer<state::ProviderContainer> container = m_container;
    std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    // The sheet reads the router as it opens: while the router settings still load, it waits for
    // them instead of reporting that they load.
    if (mikrotik::isClientLoading(client)) {
        try {
            co_await container->future(mikrotik::routerConfigProvider);
        } catch (...) {
            // The client built after the failure says what went wrong.
        }
        if (!*flag || !container) {
            co_return;
        }
        // Read again because the client read before the wait is the loading one.
        client = container->read(mikrotik::mikrotikClientProvider);
    }
    std::optional<RemoteAccessStatus> status;
    std::exception_ptr failure;
    try {
        status = co_await client->getRemoteAccess();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*flag) {
        co_return;
    }
    // On failure the previous status is kept, but view() shows the error because m_error is now
    // set.
    if (failure) {
        m_error = userErrorText(failure);
    } else {
        m_status = status;
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> RemoteAccessController::runEnable(bool rotatePassword) {
    if (!m_container) {
        co_return;
    }
    std::shared_ptr<bool> flag = m_alive;
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    std::optional<mikrotik::RemoteAccessSetup> setup;
    std::exception_ptr failure;
    try {
        setup = co_await client->enableRemoteAccess(rotatePassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*flag) {
        co_return;
    }
    if (failure) {
        m_error = userErrorText(failure);
    } else {
        // The status is copied out before the set-up is moved into m_setup, because the move
        // leaves setup's contents moved-from.
        m_status = setup->status;
        m_setup = std::move(setup);
    }
    m_busy = false;
    Q_EMIT changed();
}

} // namespace tavix::routers
