#include "infrastructure/mikrotik/device_mode.h"

#include "infrastructure/mikrotik/mikrotik_exception.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

bool DeviceMode::isDeviceModeText(const QString &text) {
    const QString lower = text.toLower();
    return lower.contains(u"device-mode"_s) || lower.contains(u"device mode"_s);
}

bool DeviceMode::isDeviceModeError(std::exception_ptr error) {
    if (const auto *router = asMikroTikException(error)) {
        return isDeviceModeText(router->details().value_or(QString()) + u' ' + router->message());
    }
    return isDeviceModeText(errorText(error));
}

QString DeviceMode::flagLabel(const QString &flag) {
    if (flag == u"scheduler"_s) {
        return u"المجدول (scheduler) — عدّاد الكروت والصلاحية"_s;
    }
    if (flag == u"hotspot"_s) {
        return u"الهوتسبوت (hotspot)"_s;
    }
    if (flag == u"fetch"_s) {
        return u"التنزيل (fetch)"_s;
    }
    return flag;
}

QString DeviceMode::updateCommand(const QStringList &flags) {
    QStringList parts;
    for (const QString &flag : flags) {
        parts << flag + u"=yes"_s;
    }
    return u"/system device-mode update "_s + parts.join(u' ');
}

DeviceModeStatus DeviceModeStatus::fromRow(const TextRow &row) {
    return DeviceModeStatus{row.value(u"mode"_s), row};
}

QStringList DeviceModeStatus::missing(const QStringList &flags) const {
    QStringList out;
    for (const QString &flag : flags) {
        const QString value = values.value(flag).trimmed().toLower();
        if (value == u"no"_s || value == u"false"_s) {
            out << flag;
        }
    }
    return out;
}

} // namespace tavix::mikrotik
