// Applying a card edit: the router steps in a fixed order, the session drop, the vault card and
// the audit record.

#include "features/hotspot_users/hotspot_users_service.h"

#include "core/audit/audit_log.h"
#include "core/security/guest_guard.h"
#include "core/utils/app_clock.h"
#include "domain/cards/cards_repository.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "infrastructure/mikrotik/router_text.h"

#include <QJsonArray>
#include <QVariantMap>


using namespace Qt::StringLiterals;

namespace tavix::hotspot {

QCoro::Task<CardEditPlan> HotspotUsersService::planEdit(HotspotUserView view, CardEdit edit) {
    const batch::RouterUserFormat inForce = co_await format();
    co_return CardEditPlan::of(view, edit, inForce, m_with.clock->now());
}

QCoro::Task<CardEditReport> HotspotUsersService::applyEdit(HotspotUserView view, CardEdit edit,
                                                           QStringList doneBefore) {
    m_with.guard->ensureNotGuest(u"تعديل كارت"_s);
    const mikrotik::RouterHotspotUser &user = view.user();
    if (!user.id || user.id->isEmpty()) {
        throw StateError(u"معرّف المستخدم على الراوتر غير معروف — حدّث القائمة ثم أعد المحاولة"_s);
    }
    const QString id = *user.id;
    const QStringList ids{id};
    const batch::RouterUserFormat inForce = co_await format();
    const QDateTime now = m_with.clock->now();
    const CardEditPlan plan = CardEditPlan::of(view, edit, inForce, now);
    if (plan.isEmpty()) {
        co_return CardEditReport{};
    }

    QStringList done;
    try {
        if (plan.comment || plan.limitUptime || plan.limitBytesTotal || plan.password) {
            mikrotik::HotspotUserUpdate update;
            update.limitUptime = plan.limitUptime;
            update.comment = plan.comment;
            update.limitBytesTotal = plan.limitBytesTotal;
            update.password = plan.password;
            co_await m_with.client->updateHotspotUser(id, update);
            done << card_edit_step::limits;
        }
        if (plan.profile) {
            co_await m_with.client->setHotspotUsersProfile(ids, *plan.profile);
            done << card_edit_step::profile;
        }
        // A reset that an earlier attempt did is not repeated: it would wipe what was used since.
        if (plan.resetCounters && !doneBefore.contains(card_edit_step::reset)) {
            co_await m_with.client->resetHotspotUserCounters(ids);
            done << card_edit_step::reset;
        }
        if (plan.disabled) {
            co_await m_with.client->setHotspotUsersDisabled(ids, *plan.disabled);
            done << card_edit_step::disabled(*plan.disabled);
        }
    } catch (...) {
        throw CardEditException(done, std::current_exception());
    }

    const std::optional<mikrotik::ActiveHotspotUser> &session = view.session();
    if ((plan.disconnect || plan.disabled.value_or(false)) && session && !session->id.isEmpty()) {
        try {
            co_await m_with.client->disconnectActive(session->id);
        } catch (...) {
            // The edit is on the router; a session that could not be dropped ends on its own.
        }
    }

    if (const std::optional<cards::HotspotCard> &card = view.card()) {
        QVariantMap columns;
        if (plan.timeLimit) {
            columns.insert(u"time_limit"_s, *plan.timeLimit);
        }
        if (plan.dataQuota) {
            columns.insert(u"data_quota"_s, *plan.dataQuota);
        }
        if (plan.profile) {
            columns.insert(u"profile"_s, *plan.profile);
        }
        if (plan.password) {
            columns.insert(u"password"_s, *plan.password);
        }
        co_await m_with.cards->updateCard(card->id, columns, now);
    }

    if (m_with.audit) {
        QJsonObject details{{u"user"_s, user.name}, {u"changes"_s, QJsonArray::fromStringList(plan.changes)}};
        if (plan.timeBy) {
            details.insert(u"timeBy"_s, card_time_target::name(*plan.timeBy));
        }
        const QString entity = view.card() ? view.card()->id : user.name;
        co_await m_with.audit->record(audit::AuditAction::cardEdited, u"card"_s, entity, details);
    }
    co_return CardEditReport{plan.changes};
}

QCoro::Task<BulkEditReport> HotspotUsersService::applyEditToAll(QList<HotspotUserView> views, CardEdit edit,
                                                                QHash<QString, QStringList> doneBefore,
                                                                Progress progress) {
    m_with.guard->ensureNotGuest(u"تعديل كروت"_s);
    BulkEditReport result;
    const int total = int(views.size());
    int handled = 0;
    for (const HotspotUserView &view : std::as_const(views)) {
        const QString name = view.user().name;
        try {
            const CardEditReport report = co_await applyEdit(view, edit, doneBefore.value(name));
            if (report.changed()) {
                result.reports.append(report);
            }
        } catch (const CardEditException &failed) {
            result.failures.append({name, failed.message()});
            QStringList steps = doneBefore.value(name) + failed.done();
            steps.removeDuplicates();
            result.done.append({name, steps});
        } catch (...) {
            result.failures.append({name, mikrotik::routerErrorText(std::current_exception())});
            result.done.append({name, doneBefore.value(name)});
        }
        ++handled;
        if (progress) {
            progress(handled, total);
        }
    }
    co_return result;
}

} // namespace tavix::hotspot
