/*
 * Reads and writes the alert preferences and the alert rules' memory through the settings store,
 * and provides the time-zone helpers they use. Preferences are stored key by key as text, and
 * loading falls back to defaults for anything missing or invalid. The rules' memory is one JSON
 * string under its own key: encode writes it, and decode reads it back, dropping all of it on any
 * type error. The providers build the repository over the watched store and load the settings
 * again whenever the version provider is raised.
 */
#include "features/notifications/alert_settings.h"

#include "core/utils/ordered_json.h"

#include <QJsonValue>
#include <QTimeZone>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::notifications {

namespace {

// The store holds text, so switches are written as "1" or "0".
QString boolText(bool on) { return on ? u"1"_s : u"0"_s; }

// Thrown inside decode only, for a member of the wrong type.
struct BadState {};

// An absent key and an explicit null both give no value; any other non-string type throws
// BadState, which makes decode discard the whole state.
std::optional<QString> stringOrNull(const nlohmann::json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw BadState{};
    }
    return QString::fromStdString(it->get<std::string>());
}

// A whole number as the text wrote it: "1.0" and "1.5" are reals, not integers.
std::optional<qint64> integerOf(const nlohmann::json &value) {
    // Signed and unsigned integers are both accepted, while reals and other types give no value.
    // An unsigned value above the qint64 maximum, such as 18446744073709551615, throws BadState.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<qint64>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            throw BadState{};
        }
        return static_cast<qint64>(unsignedValue);
    }
    return std::nullopt;
}

} // namespace

// A Qt::TimeZone value is rebuilt in that zone. Otherwise the spec is copied, and the offset is
// passed only for OffsetFromUTC; the constructor ignores it for local time and UTC.
QDateTime sameZone(QDate date, QTime time, const QDateTime &like) {
    if (like.timeSpec() == Qt::TimeZone) {
        return QDateTime(date, time, like.timeZone());
    }
    return QDateTime(date, time, like.timeSpec(), like.timeSpec() == Qt::OffsetFromUTC ? like.offsetFromUtc() : 0);
}

// Same three cases as sameZone, but the instant is converted rather than the wall-clock time
// reused.
QDateTime inZoneOf(const QDateTime &moment, const QDateTime &like) {
    if (like.timeSpec() == Qt::TimeZone) {
        return moment.toTimeZone(like.timeZone());
    }
    if (like.timeSpec() == Qt::OffsetFromUTC) {
        return moment.toOffsetFromUtc(like.offsetFromUtc());
    }
    return moment.toTimeSpec(like.timeSpec());
}

std::optional<std::pair<int, int>> AlertSettings::parseTime(const std::optional<QString> &text) {
    if (!text) {
        return std::nullopt;
    }
    // Without Unicode properties \d and \s are ASCII only: "٠٧:٠٥" is no time.
    static const QRegularExpression pattern(u"^\\s*(\\d{1,2}):(\\d{2})\\s*$"_s);
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern guarantees digits, so toInt succeeds, but values up to 99 still get through and
    // are rejected below. " 7:05 " gives {7, 5}, while "24:00" and "7:60" give nothing.
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    if (hour > 23 || minute >= 60) {
        return std::nullopt;
    }
    return std::pair{hour, minute};
}

QString AlertSettings::formatTime(int hour, int minute) {
    // Each number is zero-padded to two digits: (7, 5) gives "07:05".
    return u"%1:%2"_s.arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
}

QDateTime AlertSettings::summaryAt(const QDateTime &day) const {
    // Only day's date is kept. A day at 15:30 with the summary at 22:00 gives that date at 22:00
    // in day's zone.
    return sameZone(day.date(), QTime(summaryHour, summaryMinute), day);
}

// failures, firstFailureAt and lastCheckAt are not written, so a decoded state starts them fresh.
QString AlertState::encode() const {
    OrderedJsonObject low;
    // QMap iterates in key order, so the profiles and user names are written sorted.
    for (auto it = lowStock.cbegin(); it != lowStock.cend(); ++it) {
        low.add(it.key(), QJsonValue(it.value()));
    }
    OrderedJsonObject expiry;
    for (auto it = cardExpiry.cbegin(); it != cardExpiry.cend(); ++it) {
        expiry.add(it.key(), QJsonValue(it.value()));
    }
    const auto textOrNull = [](const std::optional<QString> &text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    const auto numberOrNull = [](const std::optional<qint64> &number) {
        return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
    };
    OrderedJsonObject json;
    json.add(u"routerKey"_s, textOrNull(routerKey))
        .add(u"offlineNotified"_s, QJsonValue(offlineNotified))
        .add(u"offlineNotifiedAt"_s, numberOrNull(offlineNotifiedAt ? std::optional<qint64>(
                                                                          offlineNotifiedAt->toMSecsSinceEpoch())
                                                                    : std::nullopt))
        .add(u"lowStock"_s, low)
        .add(u"summaryDay"_s, textOrNull(summaryDay))
        .add(u"summaryScheduled"_s, numberOrNull(summaryScheduled))
        .add(u"cardExpiry"_s, expiry);
    return json.toJson();
}

AlertState AlertState::decode(const std::optional<QString> &text) {
    if (!text || text->isEmpty()) {
        return {};
    }
    // Without exceptions, text that is not JSON parses to a discarded value, which is not an
    // object and so returns the default below.
    const nlohmann::json json = nlohmann::json::parse(text->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        return {}; // also text that is no JSON
    }
    try {
        AlertState state;
        state.routerKey = stringOrNull(json, "routerKey");
        if (const auto it = json.find("offlineNotified"); it != json.end()) {
            // A non-boolean value reads as false rather than voiding the state.
            state.offlineNotified = it->is_boolean() && it->get<bool>();
        }
        if (const auto it = json.find("offlineNotifiedAt"); it != json.end()) {
            // A non-integer here is ignored and leaves no time, while an integer that QDateTime
            // cannot represent voids the state.
            if (const std::optional<qint64> ms = integerOf(*it)) {
                const QDateTime at = QDateTime::fromMSecsSinceEpoch(*ms);
                if (!at.isValid()) {
                    throw BadState{};
                }
                state.offlineNotifiedAt = at;
            }
        }
        if (const auto it = json.find("lowStock"); it != json.end() && it->is_object()) {
            for (const auto &[profile, day] : it->items()) {
                // An entry whose day is not a string is skipped alone; the rest are kept.
                if (day.is_string()) {
                    state.lowStock.insert(QString::fromStdString(profile), QString::fromStdString(day.get<std::string>()));
                }
            }
        }
        state.summaryDay = stringOrNull(json, "summaryDay");
        // null means no reminder is scheduled; any non-integer value voids the whole state.
        if (const auto it = json.find("summaryScheduled"); it != json.end() && !it->is_null()) {
            const std::optional<qint64> ms = integerOf(*it);
            if (!ms) {
                throw BadState{};
            }
            state.summaryScheduled = ms;
        }
        if (const auto it = json.find("cardExpiry"); it != json.end() && it->is_object()) {
            for (const auto &[user, at] : it->items()) {
                // Non-integer entries are skipped one by one.
                if (const std::optional<qint64> ms = integerOf(at)) {
                    state.cardExpiry.insert(QString::fromStdString(user), *ms);
                }
            }
        }
        return state;
    } catch (const BadState &) {
        return {};
    }
}

namespace {

QCoro::Task<AlertSettings> loadFrom(std::shared_ptr<settings::SettingsStore> store) {
    using Keys = AlertSettingsRepository;
    AlertSettings settings;
    settings.muteAll = co_await store->getBool(Keys::muteAllKey);
    settings.routerStatus = co_await store->getBool(Keys::routerStatusKey);
    settings.lowStock = co_await store->getBool(Keys::lowStockKey);
    settings.dailySummary = co_await store->getBool(Keys::dailySummaryKey);
    settings.cardExpiry = co_await store->getBool(Keys::cardExpiryKey);
    const std::optional<QString> lead = co_await store->get(Keys::leadKey);
    bool ok = false;
    // The text is trimmed and must parse as an integer of at least 1, otherwise 30 is used. " 15 "
    // gives 15, while "0" or "abc" gives 30.
    const int minutes = lead ? lead->trimmed().toInt(&ok) : 0;
    settings.cardExpiryLeadMinutes = ok && minutes >= 1 ? minutes : AlertSettings::defaultLeadMinutes;
    // A missing or unparseable time keeps the 22:00 default.
    if (const auto time = AlertSettings::parseTime(co_await store->get(Keys::summaryTimeKey))) {
        settings.summaryHour = time->first;
        settings.summaryMinute = time->second;
    }
    co_return settings;
}

// Both arguments are taken by value, so the coroutine owns the store pointer and the settings
// across its suspensions.
QCoro::Task<> saveTo(std::shared_ptr<settings::SettingsStore> store, AlertSettings settings) {
    using Keys = AlertSettingsRepository;
    // Each write is awaited before the next; if one throws, the keys after it are not written.
    co_await store->set(Keys::muteAllKey, boolText(settings.muteAll));
    co_await store->set(Keys::routerStatusKey, boolText(settings.routerStatus));
    co_await store->set(Keys::lowStockKey, boolText(settings.lowStock));
    co_await store->set(Keys::dailySummaryKey, boolText(settings.dailySummary));
    co_await store->set(Keys::cardExpiryKey, boolText(settings.cardExpiry));
    co_await store->set(Keys::leadKey, QString::number(settings.cardExpiryLeadMinutes));
    co_await store->set(Keys::summaryTimeKey, settings.summaryTimeText());
}

} // namespace

// m_store is copied into the task, so the store stays alive until the load ends.
QCoro::Task<AlertSettings> AlertSettingsRepository::load() const { return loadFrom(m_store); }

QCoro::Task<> AlertSettingsRepository::save(AlertSettings settings) const { return saveTo(m_store, settings); }

// The JSON passes through unchanged; the caller encodes and decodes it with AlertState.
QCoro::Task<std::optional<QString>> AlertSettingsRepository::loadState() const { return m_store->get(stateKey); }

QCoro::Task<> AlertSettingsRepository::saveState(QString json) const { return m_store->set(stateKey, json); }

std::shared_ptr<AlertSettingsRepository> buildAlertSettingsRepository(state::Ref &ref) {
    return std::make_shared<AlertSettingsRepository>(ref.watch(settings::settingsStoreProvider));
}

QCoro::Task<AlertSettings> buildAlertSettings(state::Ref &ref) {
    // Only the dependency matters: each raise of the version rebuilds this provider and so loads
    // the settings again.
    ref.watch(alertSettingsVersionProvider);
    return ref.watch(alertSettingsRepositoryProvider)->load();
}

} // namespace tavix::notifications
