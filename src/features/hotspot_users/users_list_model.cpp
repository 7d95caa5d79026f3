#include "features/hotspot_users/users_list_model.h"

#include "core/utils/formatters.h"
#include "domain/cards/card_status.h"
#include "features/hotspot_users/users_look.h"
#include "features/vault/vault_look.h"
#include "ui/theme/theme.h"

#include <QVariantMap>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

namespace {

QVariantMap chip(const QString &text, const QColor &color) { return {{u"text"_s, text}, {u"color"_s, color}}; }

QVariant ratioOf(const std::optional<double> &ratio) { return ratio ? QVariant(*ratio) : QVariant(-1.0); }

// More runs of removed or inserted rows than this reset the list.
constexpr int kMaxRuns = 64;

int runsMissing(const QList<HotspotUserView> &users, const QHash<QString, int> &in) {
    int runs = 0;
    bool inRun = false;
    for (const HotspotUserView &view : users) {
        const bool missing = !in.contains(view.user().name);
        runs += missing && !inRun ? 1 : 0;
        inRun = missing;
    }
    return runs;
}

bool manyRuns(const QList<HotspotUserView> &old, const QHash<QString, int> &next,
              const QList<HotspotUserView> &users, const QHash<QString, int> &oldRows) {
    return runsMissing(old, next) + runsMissing(users, oldRows) > kMaxRuns;
}

} // namespace

UsersListModel::UsersListModel(QObject *parent) : QAbstractListModel(parent) {}

void UsersListModel::setUsers(QList<HotspotUserView> users, QDateTime at) {
    const int before = count();
    const bool timeMoved = at != m_at;
    QHash<QString, int> next;
    next.reserve(users.size());
    for (int i = 0; i < users.size(); ++i) {
        next.insert(users[i].user().name, i);
    }
    // Names that are not unique cannot be followed from one list to the next, and a list that
    // changed in many places (another filter or search) is quicker told as a new list.
    if (next.size() != users.size() || m_rows.size() != m_users.size() ||
        manyRuns(m_users, next, users, m_rows)) {
        beginResetModel();
        m_users = std::move(users);
        m_at = std::move(at);
        m_rows = std::move(next);
        endResetModel();
    } else {
        // The rows stay the old views until the last step, so that whatever a view reads in
        // between matches the rows it has been told of.
        removeGone(next);
        reorderKept(next);
        insertNew(users);
        m_at = std::move(at);
        tellChanged(std::move(users), timeMoved);
        m_rows = std::move(next);
    }
    if (before != count()) {
        Q_EMIT countChanged();
    }
}

void UsersListModel::removeGone(const QHash<QString, int> &next) {
    for (int i = int(m_users.size()) - 1; i >= 0;) {
        if (next.contains(m_users[i].user().name)) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !next.contains(m_users[i].user().name)) {
            --i;
        }
        beginRemoveRows({}, i + 1, last);
        m_users.remove(i + 1, last - i);
        endRemoveRows();
    }
}

void UsersListModel::reorderKept(const QHash<QString, int> &next) {
    // Every kept row's place in the new list.
    QList<int> place(m_users.size());
    for (qsizetype i = 0; i < m_users.size(); ++i) {
        place[i] = next.value(m_users[i].user().name);
    }
    if (std::is_sorted(place.cbegin(), place.cend())) {
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> order(m_users.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&place](int a, int b) { return place[a] < place[b]; });
    QList<int> newRowOf(m_users.size());
    QList<HotspotUserView> sorted;
    sorted.reserve(m_users.size());
    for (int row = 0; row < order.size(); ++row) {
        newRowOf[order[row]] = row;
        sorted.append(m_users[order[row]]);
    }
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &at : persistent) {
        moved.append(index(newRowOf.value(at.row())));
    }
    changePersistentIndexList(persistent, moved);
    m_users = std::move(sorted);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void UsersListModel::insertNew(const QList<HotspotUserView> &next) {
    // The kept rows are now the new list's kept users in its order: each run of new users goes in
    // before the kept row that follows it.
    QSet<QString> kept;
    kept.reserve(m_users.size());
    for (const HotspotUserView &view : std::as_const(m_users)) {
        kept.insert(view.user().name);
    }
    for (int i = 0; i < next.size();) {
        if (kept.contains(next[i].user().name)) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < next.size() && !kept.contains(next[i].user().name)) {
            ++i;
        }
        beginInsertRows({}, first, i - 1);
        m_users.insert(first, i - first, next[first]);
        for (int k = first + 1; k < i; ++k) {
            m_users[k] = next[k];
        }
        endInsertRows();
    }
}

void UsersListModel::tellChanged(QList<HotspotUserView> next, bool timeMoved) {
    int first = -1;
    for (int i = 0; i <= next.size(); ++i) {
        // When the list moved in time every row is told below; the build time goes with it.
        const bool changed = i < next.size() && !m_users[i].sameAs(next[i], !timeMoved);
        if (changed) {
            m_users[i] = next[i];
            first = first < 0 ? i : first;
        } else if (first >= 0) {
            Q_EMIT dataChanged(index(first), index(i - 1));
            first = -1;
        }
    }
    m_users = std::move(next);
    if (timeMoved && !m_users.isEmpty()) {
        // The state and the expiry texts are worded at the snapshot's time.
        Q_EMIT dataChanged(index(0), index(count() - 1),
                           {StateLabelRole, StateColorRole, FooterRole, FooterErrorRole});
    }
}

void UsersListModel::selectionChanged(const QSet<QString> &changed) {
    // One change from the first touched row to the last: a selection of the whole list is one
    // signal, not one per row.
    int first = -1;
    int last = -1;
    for (const QString &name : changed) {
        const int row = rowOf(name);
        if (row >= 0) {
            first = first < 0 ? row : std::min(first, row);
            last = std::max(last, row);
        }
    }
    if (first >= 0) {
        Q_EMIT dataChanged(index(first), index(last), {SelectedRole});
    }
}

void UsersListModel::selectionReset() {
    if (!m_users.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole});
    }
}

QString UsersListModel::nameAt(int row) const {
    return row >= 0 && row < count() ? m_users[row].user().name : QString();
}

int UsersListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> UsersListModel::roleNames() const {
    return {{NameRole, "name"},
            {StateLabelRole, "stateLabel"},
            {StateColorRole, "stateColor"},
            {OnlineRole, "online"},
            {SelectedRole, "selected"},
            {ChipsRole, "chips"},
            {TimeTextRole, "timeText"},
            {TimeRatioRole, "timeRatio"},
            {DataTextRole, "dataText"},
            {DataRatioRole, "dataRatio"},
            {FooterRole, "footer"},
            {FooterErrorRole, "footerError"}};
}

QVariant UsersListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const HotspotUserView &view = m_users[index.row()];
    const mikrotik::RouterHotspotUser &user = view.user();
    switch (role) {
    case NameRole: return user.name;
    case StateLabelRole: return stateLabel(view.stateAt(m_at));
    case StateColorRole: return stateColor(view.stateAt(m_at));
    case OnlineRole: return view.session().has_value();
    case SelectedRole: return m_selection && m_selection->contains(user.name);
    case ChipsRole: {
        QVariantList chips{chip(user.profile, theme::Theme::instance().primary())};
        if (const auto &card = view.card()) {
            chips.append(chip(card->id + u" • "_s + cards::card_status::label(card->status),
                              vault::statusColor(card->status)));
            if (view.resellerName() && !view.resellerName()->isEmpty()) {
                chips.append(chip(*view.resellerName(), users_tone::reseller));
            }
            if (view.batch() && view.batch()->isDemo) {
                chips.append(chip(u"تجريبية"_s, users_tone::demo));
            }
        } else {
            chips.append(chip(u"خارج التطبيق"_s, theme::Theme::instance().outline()));
        }
        return chips;
    }
    case TimeTextRole: {
        const std::optional<std::chrono::seconds> limit = view.limitUptime();
        return usageText(fmtDuration(view.uptime()),
                         limit ? std::optional<QString>(fmtDuration(*limit)) : std::nullopt);
    }
    case TimeRatioRole: return ratioOf(view.uptimeRatio());
    case DataTextRole:
        return usageText(fmtBytes(double(view.bytes())),
                         user.limitBytesTotal ? std::optional<QString>(fmtBytes(double(*user.limitBytesTotal)))
                                              : std::nullopt);
    case DataRatioRole: return ratioOf(view.bytesRatio());
    case FooterRole: {
        QStringList parts;
        const QString expiry = expiryText(view, m_at);
        if (!expiry.isEmpty()) {
            parts << expiry;
        }
        if (const auto &session = view.session()) {
            // The address reads left to right inside the Arabic line.
            parts << QChar(0x2066) + u"IP "_s + session->address + QChar(0x2069) + u" • "_s +
                         fmtRouterDuration(session->uptime);
        }
        return parts.join(u" • "_s);
    }
    case FooterErrorRole: return view.validityExpiredAt(m_at);
    default: return {};
    }
}

} // namespace tavix::hotspot
