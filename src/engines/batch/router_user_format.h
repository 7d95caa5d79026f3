#pragma once

#include "core/settings/card_time_mode.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tavix::cards {
struct CardBatch;
}

namespace tavix::batch {

// The values rendered into one router user's comment and e-mail.
struct RouterUserValues {
    QString batchId;
    QString cardId;
    double price = 0;
    QString note;
    QString profile;
    std::optional<qint64> durationSeconds;
    CardTimeMode timeMode = CardTimeMode::Usage;

    // Whole minutes, rounded up; empty without a positive duration.
    QString minutesText() const;
    // Hours and days rounded to two decimals, without a decimal part when whole.
    QString hoursText() const;
    QString daysText() const;
    // Empty for a price of 0 or less; whole prices without decimals.
    QString priceText() const;

    // One card of a stored batch.
    static RouterUserValues ofBatch(const cards::CardBatch &batch, const QString &cardId, const QString &profile);
    // What a stored batch's minutes count: its validity outside usage mode, else its uptime limit,
    // falling back to whichever of the two it has.
    static std::optional<qint64> durationOf(const cards::CardBatch &batch);

    bool operator==(const RouterUserValues &) const = default;
};

// Who counts a card's time on the router.
enum class RouterTimeCounting { vuvazuvCounter, tavixEngine };

namespace router_time_counting {
QString label(RouterTimeCounting counting);
QString explanation(RouterTimeCounting counting);
// The counting in force: the VuvaZuv counter whenever the format in force is VuvaZuv-compatible.
RouterTimeCounting of();
} // namespace router_time_counting

// What the application writes into the comment, e-mail and uptime limit of the hotspot users it
// creates, and how it recognises its own users among the router's. The VuvaZuv format is in
// force: the comment carries the minutes the router's counter allows after the first login, the
// e-mail the fixed marker address that the router replaces with the first-login stamp.
//
// Templates take "{price}", "{minutes}", "{hours}", "{days}", "{batch}", "{card}", "{note}" and
// "{profile}", replaced in that order.
struct RouterUserFormat {
    QString commentTemplate; // blank: "{batch} {card}"
    QString emailTemplate;   // a template or a literal address; may be empty

    // Comment "{minutes}", e-mail the VuvaZuv marker address.
    static RouterUserFormat vuvazuv();
    // Comment "{batch} {card}", no e-mail: what readers fall back to when no format can be read.
    static RouterUserFormat defaultFormat();

    // The domain of e-mails made from "{card}" when a format holds no ownership in its comment.
    static inline const QString defaultEmailDomain = QStringLiteral("cards.tavix.app");
    // Minutes written for usage cards under a VuvaZuv format: the counter never ends them, the
    // router's uptime limit does.
    static constexpr qint64 usageDurationSeconds = 2'400'000;

    QString commentTemplateInForce() const;
    bool commentHoldsOwnership() const;
    bool isVuvazuvCompat() const;
    bool writesValidityMarker() const { return !isVuvazuvCompat(); }
    QString effectiveEmailTemplate() const;

    QString render(const QString &text, const RouterUserValues &values) const;
    // The comment without the application's validity marker.
    QString baseComment(const RouterUserValues &values) const;
    // The comment with the validity marker of `validitySeconds` unless the format is VuvaZuv-compatible.
    QString comment(const RouterUserValues &values, std::optional<qint64> validitySeconds) const;
    QString email(const RouterUserValues &values) const;
    // The limit-uptime of a user: usage and usage-window cards keep their limit text; the other
    // modes get the cap, or "00:00:00" (no limit) for a VuvaZuv format without a cap.
    std::optional<QString> limitUptimeFor(CardTimeMode mode, const std::optional<QString> &limitText,
                                          std::optional<qint64> capSeconds) const;
    // Whether a router user belongs to the stored card that `values` describe.
    bool isOwn(const QString &routerComment, const QString &routerEmail, const QString &routerName,
               const RouterUserValues &values) const;

    bool operator==(const RouterUserFormat &) const = default;
};

// None when the address may stand as the e-mail of an unused card (empty included), else why not.
std::optional<QString> validateVirginEmail(const QString &text);

// The format in force. Always the VuvaZuv format; it reads no setting.
QCoro::Task<RouterUserFormat> readRouterUserFormat();
// The format, re-read whenever the settings store is rebuilt. Readers fall back to the default
// format when it fails.
QCoro::Task<RouterUserFormat> buildRouterUserFormat(state::Ref &ref);
inline const state::AsyncProvider<RouterUserFormat> routerUserFormatProvider{QStringLiteral("routerUserFormat"),
                                                                             buildRouterUserFormat};

} // namespace tavix::batch
