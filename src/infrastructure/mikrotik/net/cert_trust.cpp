#include "infrastructure/mikrotik/net/cert_trust.h"

#include "infrastructure/mikrotik/net/hashes.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::net {

CertTrust::CertTrust(std::optional<QString> storedPin) {
    if (storedPin && !storedPin->isEmpty()) {
        m_pinned = std::move(storedPin);
    }
}

bool CertTrust::check(const QByteArray &der) {
    const QString fingerprint = fingerprintOf(der);
    m_lastSeen = fingerprint;
    if (m_pinned && *m_pinned != fingerprint) {
        m_mismatch = fingerprint;
        return false;
    }
    return true;
}

std::optional<QString> CertTrust::captureFirstUse() {
    if (m_pinned || !m_lastSeen) {
        return std::nullopt;
    }
    m_pinned = m_lastSeen;
    return m_pinned;
}

std::exception_ptr mapPlatformError(const PlatformFailure &failure, const QString &label,
                                    const CertTrust &trust) {
    using Kind = PlatformFailure::Kind;
    const bool tls = failure.kind == Kind::tls ||
                     (failure.kind == Kind::httpClient && failure.message.toLower().contains(u"handshake"_s));
    if (trust.mismatch() && (tls || failure.kind == Kind::httpClient)) {
        return std::make_exception_ptr(MikroTikException(
            u"بصمة شهادة HTTPS للراوتر ("_s + label +
                u") تغيّرت! قد يكون الاتصال معترَضاً. إن كنت غيّرت الشهادة بنفسك فأعد تعيين الشهادة الموثوقة من الإعدادات."_s,
            std::nullopt,
            u"expected "_s + trust.pinned().value_or(QString()) + u" got "_s + *trust.mismatch()));
    }
    const QString details =
        failure.osMessage.isEmpty() ? failure.message : failure.message + u' ' + failure.osMessage;
    if (tls) {
        return std::make_exception_ptr(
            RouterConnectException(RouterConnectFailure::tls,
                                   u"فشل اتصال HTTPS الآمن بالراوتر ("_s + label +
                                       u") — تأكد من تفعيل www-ssl وشهادته، أو استخدم طريقة API"_s,
                                   details));
    }
    if (failure.kind == Kind::socket || (failure.kind == Kind::httpClient && failure.socketLevel)) {
        const QString text = (failure.message + u' ' + failure.osMessage).toLower();
        const int code = failure.osCode.value_or(0);
        if (text.contains(u"refused"_s) || code == 111 || code == 10061 || code == 61) {
            return std::make_exception_ptr(RouterConnectException(
                RouterConnectFailure::refused,
                u"الراوتر ("_s + label + u") رفض الاتصال — فعّل خدمة www أو www-ssl وتأكد من المنفذ"_s,
                details));
        }
        if (text.contains(u"connection timed out"_s) && !text.contains(u"reset"_s)) {
            return std::make_exception_ptr(
                RouterConnectException(RouterConnectFailure::timeout,
                                       u"انتهت مهلة الاتصال بالراوتر ("_s + label +
                                           u") — تأكد أنك على نفس الشبكة وأن الخدمة مفعّلة"_s,
                                       details));
        }
        if (text.contains(u"host lookup"_s) || text.contains(u"no address"_s) ||
            text.contains(u"nodename"_s)) {
            return std::make_exception_ptr(RouterConnectException(
                RouterConnectFailure::unreachable,
                u"تعذر العثور على الراوتر ("_s + label + u") — تحقق من العنوان"_s, details));
        }
        return std::make_exception_ptr(
            MikroTikException(u"تعذر الوصول إلى الراوتر ("_s + label + u") — تأكد أنك على نفس الشبكة"_s,
                              std::nullopt, details));
    }
    return nullptr;
}

} // namespace tavix::mikrotik::net
