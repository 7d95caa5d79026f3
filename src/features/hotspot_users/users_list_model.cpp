#include "features/hotspot_users/users_list_model.h"

#include "core/utils/formatters.h"
#include "domain/cards/card_status.h"
#include "features/hotspot_users/users_look.h"
#include "features/vault/vault_look.h"
#include "ui/theme/theme.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

namespace {

QVariantMap chip(const QString &text, const QColor &color) { return {{u"text"_s, text}, {u"color"_s, color}}; }

QVariant ratioOf(const std::optional<double> &ratio) { return ratio ? QVariant(*ratio) : QVariant(-1.0); }

} // namespace

UsersListModel::UsersListModel(QObject *parent) : QAbstractListModel(parent) {}

void UsersListModel::setUsers(QList<HotspotUserView> users, QDateTime at) {
    const int before = count();
    beginResetModel();
    m_users = std::move(users);
    m_at = std::move(at);
    m_rows.clear();
    m_rows.reserve(m_users.size());
    for (int i = 0; i < m_users.size(); ++i) {
        m_rows.insert(m_users[i].user().name, i);
    }
    endResetModel();
    if (before != count()) {
        Q_EMIT countChanged();
    }
}

void UsersListModel::selectionChanged(const QSet<QString> &changed) {
    for (const QString &name : changed) {
        const int row = rowOf(name);
        if (row >= 0) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {SelectedRole});
        }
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
