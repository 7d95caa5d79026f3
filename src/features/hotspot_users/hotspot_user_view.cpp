#include "features/hotspot_users/hotspot_user_view.h"

#include "core/utils/formatters.h"
#include "infrastructure/mikrotik/comment_markers.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::mikrotik::VuvazuvMarkers;

namespace tavix::hotspot {

QString stateLabel(HotspotUserState state) {
    switch (state) {
    case HotspotUserState::online: return u"متصل الآن"_s;
    case HotspotUserState::neverUsed: return u"لم يُستخدم"_s;
    case HotspotUserState::used: return u"مستخدم"_s;
    case HotspotUserState::disabled: return u"معطّل"_s;
    case HotspotUserState::expired: return u"منتهي"_s;
    }
    return {};
}

QString filterLabel(HotspotUserFilter filter) {
    switch (filter) {
    case HotspotUserFilter::all: return u"الكل"_s;
    case HotspotUserFilter::online: return u"متصل الآن"_s;
    case HotspotUserFilter::unused: return u"غير مستخدم"_s;
    case HotspotUserFilter::used: return u"مستخدم"_s;
    case HotspotUserFilter::disabled: return u"معطّل"_s;
    case HotspotUserFilter::expired: return u"منتهي"_s;
    case HotspotUserFilter::outside: return u"خارج التطبيق"_s;
    }
    return {};
}

QString sortLabel(HotspotUserSort sort) {
    switch (sort) {
    case HotspotUserSort::name: return u"الاسم"_s;
    case HotspotUserSort::usage: return u"الاستهلاك"_s;
    case HotspotUserSort::uptime: return u"مدة الاستخدام"_s;
    case HotspotUserSort::expiry: return u"أقرب انتهاء"_s;
    }
    return {};
}

const std::array<HotspotUserFilter, 7> &allFilters() {
    static const std::array<HotspotUserFilter, 7> filters{
        HotspotUserFilter::all,      HotspotUserFilter::online,  HotspotUserFilter::unused, HotspotUserFilter::used,
        HotspotUserFilter::disabled, HotspotUserFilter::expired, HotspotUserFilter::outside};
    return filters;
}

const std::array<HotspotUserSort, 4> &allSorts() {
    static const std::array<HotspotUserSort, 4> sorts{HotspotUserSort::name, HotspotUserSort::usage,
                                                      HotspotUserSort::uptime, HotspotUserSort::expiry};
    return sorts;
}

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.isMark(); }

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The comment's first word when it is one to seven ASCII digits.
std::optional<int> leadingNumber(const QString &comment) {
    const QString token = VuvazuvMarkers::firstToken(comment);
    if (token.isEmpty() || token.size() > 7) {
        return std::nullopt;
    }
    for (const QChar c : token) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
    }
    return token.toInt();
}

} // namespace

std::optional<qint64> commentMarker(const QString &comment, QLatin1StringView key) {
    const qsizetype keyLength = key.size();
    for (qsizetype at = comment.indexOf(key); at >= 0; at = comment.indexOf(key, at + 1)) {
        if (at > 0 && isWordChar(comment.at(at - 1))) {
            continue;
        }
        qsizetype i = at + keyLength;
        if (i >= comment.size() || comment.at(i) != u'=') {
            continue;
        }
        const qsizetype digitsFrom = ++i;
        while (i < comment.size() && isAsciiDigit(comment.at(i))) {
            ++i;
        }
        if (i == digitsFrom || (i < comment.size() && !comment.at(i).isSpace())) {
            continue;
        }
        bool ok = false;
        const qint64 value = QStringView(comment).mid(digitsFrom, i - digitsFrom).toLongLong(&ok);
        if (!ok || value < 1) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

HotspotUserView::HotspotUserView(mikrotik::RouterHotspotUser user, QDateTime builtAt,
                                 std::optional<mikrotik::ActiveHotspotUser> session,
                                 std::optional<cards::HotspotCard> card,
                                 std::shared_ptr<const cards::CardBatch> batch, std::optional<QString> resellerName)
    : d(std::make_shared<Data>(std::move(user), std::move(builtAt), std::move(session), std::move(card),
                               std::move(batch), std::move(resellerName))) {}

HotspotUserView HotspotUserView::withSession(std::optional<mikrotik::ActiveHotspotUser> session) const {
    return HotspotUserView(d->user, d->builtAt, std::move(session), d->card, d->batch, d->resellerName);
}

bool HotspotUserView::sameAs(const HotspotUserView &other, bool withBuildTime) const {
    if (d == other.d) {
        return true;
    }
    const Data &a = *d;
    const Data &b = *other.d;
    const bool sameBatch = a.batch == b.batch || (a.batch && b.batch && *a.batch == *b.batch);
    return sameBatch && a.user == b.user && a.session == b.session && a.card == b.card &&
           a.resellerName == b.resellerName && (!withBuildTime || a.builtAt == b.builtAt);
}

void HotspotUserView::parse() const {
    if (d->parsed) {
        return;
    }
    d->parsed = true;
    const mikrotik::RouterHotspotUser &user = d->user;
    d->uptime = parseRouterOsDuration(user.uptime);
    if (user.limitUptime) {
        const std::chrono::seconds limit = parseRouterOsDuration(*user.limitUptime);
        if (limit > std::chrono::seconds(0)) {
            d->limitUptime = limit;
        }
    }
    d->validitySeconds = commentMarker(user.comment, "ZQV"_L1);
    if (const auto epoch = commentMarker(user.comment, "ZQE"_L1)) {
        d->validityExpiresAt = QDateTime::fromSecsSinceEpoch(*epoch);
    }
    const QString email = user.email.trimmed().toLower();
    d->started = VuvazuvMarkers::isVuvazuvEmail(email) && email != VuvazuvMarkers::markerEmail;
}

std::chrono::seconds HotspotUserView::uptime() const {
    parse();
    return d->uptime;
}

std::optional<std::chrono::seconds> HotspotUserView::limitUptime() const {
    parse();
    return d->limitUptime;
}

std::optional<double> HotspotUserView::bytesRatio() const {
    const auto limit = d->user.limitBytesTotal;
    if (!limit || *limit < 1) {
        return std::nullopt;
    }
    return std::clamp(double(bytes()) / double(*limit), 0.0, 1.0);
}

std::optional<double> HotspotUserView::uptimeRatio() const {
    const auto limit = limitUptime();
    if (!limit) {
        return std::nullopt;
    }
    return std::clamp(double(uptime().count()) / double(limit->count()), 0.0, 1.0);
}

std::optional<qint64> HotspotUserView::validitySeconds() const {
    parse();
    return d->validitySeconds;
}

std::optional<QDateTime> HotspotUserView::validityExpiresAt() const {
    parse();
    return d->validityExpiresAt;
}

std::optional<QDateTime> HotspotUserView::firstLoginAt() const {
    if (!d->loginParsed) {
        d->loginParsed = true;
        d->firstLoginAt = VuvazuvMarkers::stampTime(d->user.email);
    }
    return d->firstLoginAt;
}

bool HotspotUserView::vuvazuvStarted() const {
    parse();
    return d->started;
}

std::optional<int> HotspotUserView::vuvazuvMinutes() const {
    if (d->minutesParsed) {
        return d->vuvazuvMinutes;
    }
    d->minutesParsed = true;
    parse();
    const mikrotik::RouterHotspotUser &user = d->user;
    if (d->validitySeconds || d->validityExpiresAt || !VuvazuvMarkers::isVuvazuvEmail(user.email)) {
        return std::nullopt;
    }
    if (const auto number = leadingNumber(user.comment)) {
        d->vuvazuvMinutes = number;
    } else if (d->started) {
        d->vuvazuvMinutes = 0; // started, and the comment holds no minutes any more
    } else {
        d->vuvazuvMinutes = VuvazuvMarkers::minutes(user.comment, user.email);
    }
    return d->vuvazuvMinutes;
}

std::optional<QDateTime> HotspotUserView::vuvazuvExpiresAt() const {
    const auto minutes = vuvazuvMinutes();
    if (!minutes || !vuvazuvStarted()) {
        return std::nullopt;
    }
    return d->builtAt.addSecs(qint64(*minutes) * 60);
}

std::optional<QDateTime> HotspotUserView::expiry() const {
    if (auto marked = validityExpiresAt()) {
        return marked;
    }
    return vuvazuvExpiresAt();
}

std::optional<qint64> HotspotUserView::expiryMsecs() const {
    if (!d->expiryKnown) {
        d->expiryKnown = true;
        if (const auto end = expiry()) {
            d->expiryMsecs = end->toMSecsSinceEpoch();
        }
    }
    return d->expiryMsecs;
}

bool HotspotUserView::quotaExhausted() const {
    if (const auto limit = limitUptime(); limit && uptime() >= *limit) {
        return true;
    }
    const auto bytesLimit = d->user.limitBytesTotal;
    return bytesLimit && *bytesLimit >= 1 && bytes() >= *bytesLimit;
}

bool HotspotUserView::neverUsed() const {
    return uptime().count() == 0 && bytes() == 0 && !validityExpiresAt() && !vuvazuvExpiresAt() && !d->session;
}

bool HotspotUserView::validityExpiredAt(const QDateTime &t) const {
    const auto end = expiry();
    return end && *end <= t;
}

HotspotUserState HotspotUserView::stateAt(const QDateTime &t) const {
    if (d->session) {
        return HotspotUserState::online;
    }
    if (expiredAt(t)) {
        return HotspotUserState::expired;
    }
    if (d->user.disabled) {
        return HotspotUserState::disabled;
    }
    return neverUsed() ? HotspotUserState::neverUsed : HotspotUserState::used;
}

bool HotspotUserView::matches(HotspotUserFilter filter, const QDateTime &t) const {
    switch (filter) {
    case HotspotUserFilter::all: return true;
    case HotspotUserFilter::online: return d->session.has_value();
    case HotspotUserFilter::unused: return neverUsed();
    case HotspotUserFilter::used: return !neverUsed();
    case HotspotUserFilter::disabled: return d->user.disabled;
    case HotspotUserFilter::expired: return expiredAt(t);
    case HotspotUserFilter::outside: return !d->card.has_value();
    }
    return false;
}

bool HotspotUserView::matchesQuery(const QString &q) const {
    if (q.isEmpty()) {
        return true;
    }
    if (!d->searchBuilt) {
        d->searchBuilt = true;
        // The searched fields, each lower-cased, kept apart by a character no query holds
        // after trimming, so that a match never spans two fields.
        const QChar gap(u'\n');
        QString text = d->user.name.toLower() + gap + d->user.comment.toLower() + gap + d->user.email.toLower() +
                       gap + d->user.profile.toLower();
        if (d->card) {
            text += gap + d->card->id.toLower() + gap + d->card->batchId.toLower();
        }
        d->searchText = std::move(text);
    }
    return d->searchText.contains(q);
}

// ---- snapshot -------------------------------------------------------------------------------

HotspotUsersSnapshot::HotspotUsersSnapshot(QList<HotspotUserView> users, QDateTime readAt,
                                           std::exception_ptr sessionsError, std::exception_ptr staleError)
    : d(std::make_shared<Data>(
          Data{std::move(users), std::move(readAt), std::move(sessionsError), std::move(staleError), std::nullopt})) {}

const HotspotUsersSnapshot::Counts &HotspotUsersSnapshot::counts() const {
    if (!d->counts) {
        Counts c;
        for (const HotspotUserView &view : d->users) {
            c.online += view.session() ? 1 : 0;
            c.disabled += view.user().disabled ? 1 : 0;
            c.expired += view.expiredAt(d->readAt) ? 1 : 0;
            c.neverUsed += view.neverUsed() ? 1 : 0;
            c.outside += view.card() ? 0 : 1;
        }
        d->counts = c;
    }
    return *d->counts;
}

int HotspotUsersSnapshot::online() const { return counts().online; }
int HotspotUsersSnapshot::disabled() const { return counts().disabled; }
int HotspotUsersSnapshot::expired() const { return counts().expired; }
int HotspotUsersSnapshot::neverUsed() const { return counts().neverUsed; }
int HotspotUsersSnapshot::outside() const { return counts().outside; }

int HotspotUsersSnapshot::count(HotspotUserFilter filter) const {
    switch (filter) {
    case HotspotUserFilter::all: return int(d->users.size());
    case HotspotUserFilter::online: return online();
    case HotspotUserFilter::unused: return neverUsed();
    case HotspotUserFilter::used: return int(d->users.size()) - neverUsed();
    case HotspotUserFilter::disabled: return disabled();
    case HotspotUserFilter::expired: return expired();
    case HotspotUserFilter::outside: return outside();
    }
    return 0;
}

QList<HotspotUserView> HotspotUsersSnapshot::query(HotspotUserFilter filter, const QString &text,
                                                   HotspotUserSort sort) const {
    const QString q = text.trimmed().toLower();
    QList<HotspotUserView> found;
    found.reserve(d->users.size());
    for (const HotspotUserView &view : d->users) {
        if (view.matches(filter, d->readAt) && view.matchesQuery(q)) {
            found.append(view);
        }
    }
    switch (sort) {
    case HotspotUserSort::name:
        std::sort(found.begin(), found.end(),
                  [](const HotspotUserView &a, const HotspotUserView &b) { return a.user().name < b.user().name; });
        break;
    case HotspotUserSort::usage:
        std::sort(found.begin(), found.end(),
                  [](const HotspotUserView &a, const HotspotUserView &b) { return a.bytes() > b.bytes(); });
        break;
    case HotspotUserSort::uptime:
        std::sort(found.begin(), found.end(),
                  [](const HotspotUserView &a, const HotspotUserView &b) { return a.uptime() > b.uptime(); });
        break;
    case HotspotUserSort::expiry: {
        // Each view's end read once; views without one last, by name.
        struct Keyed {
            qint64 end;
            bool has;
            qsizetype at;
        };
        std::vector<Keyed> keys;
        keys.reserve(found.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            const auto end = found.at(i).expiryMsecs();
            keys.push_back({end.value_or(0), end.has_value(), i});
        }
        std::sort(keys.begin(), keys.end(), [&found](const Keyed &a, const Keyed &b) {
            if (a.has != b.has) {
                return a.has;
            }
            if (a.has) {
                return a.end < b.end;
            }
            return found.at(a.at).user().name < found.at(b.at).user().name;
        });
        QList<HotspotUserView> sorted;
        sorted.reserve(found.size());
        for (const Keyed &key : keys) {
            sorted.append(found.at(key.at));
        }
        found = std::move(sorted);
        break;
    }
    }
    return found;
}

HotspotUsersSnapshot HotspotUsersSnapshot::asStale(std::exception_ptr error) const {
    return HotspotUsersSnapshot(d->users, d->readAt, d->sessionsError, std::move(error));
}

} // namespace tavix::hotspot
