// The users tab's work for one keystroke over 10,000 loaded accounts: the notes merged in, the
// search, the six filter counts, the shown list in order, and the WhatsApp count of the footer.

#include "features/account/screens/admin/admin_users_rules.h"

#include <benchmark/benchmark.h>

using namespace tavix;
using namespace tavix::account::admin;
using namespace Qt::StringLiterals;

namespace {

const QDateTime now(QDate(2026, 3, 7), QTime(9, 30));

QList<cloud::AccountProfile> accounts(int count) {
    QList<cloud::AccountProfile> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        cloud::AccountProfile a;
        a.uid = u"uid%1"_s.arg(i, 6, 10, QChar(u'0'));
        a.email = (i % 3 ? u"client%1@gmail.com"_s : u"Client.%1@Company.sd"_s).arg(i);
        a.displayName = u"عميل رقم %1"_s.arg(i);
        a.phone = u"09%1"_s.arg(12000000 + i);
        a.createdAt = now.addSecs(-37 * i);
        a.guest = i % 17 == 0;
        a.disabled = i % 23 == 0;
        if (i % 4 == 0) {
            a.routerIdentity = u"Net-%1"_s.arg(i % 300);
            a.routerBoard = u"hAP ac2"_s;
        }
        if (i % 5 == 0) {
            a.lastSeenAt = now.addSecs(-60 * (i % 40));
        }
        list << a;
    }
    return list;
}

QMap<QString, QString> notes(int count) {
    QMap<QString, QString> map;
    for (int i = 0; i < count; i += 9) {
        map.insert(u"uid%1"_s.arg(i, 6, 10, QChar(u'0')), u"ملاحظة"_s);
    }
    return map;
}

void keystroke(benchmark::State &state, const QString &query, UserFilter filter) {
    const QList<cloud::AccountProfile> loaded = accounts(10000);
    const QMap<QString, QString> kept = notes(10000);
    for (auto _ : state) {
        const QList<cloud::AccountProfile> merged = withNotes(loaded, kept);
        const UsersView view = buildUsersView(merged, query, filter, now, 10000);
        const qsizetype numbers = adminWhatsappNumbers(view.displayed).size();
        benchmark::DoNotOptimize(view.counts);
        benchmark::DoNotOptimize(numbers);
    }
    state.SetItemsProcessed(state.iterations() * loaded.size());
}

void BM_NoSearchAllAccounts(benchmark::State &state) {
    keystroke(state, {}, UserFilter::all);
}
void BM_OneLetterSearch(benchmark::State &state) {
    keystroke(state, u"c"_s, UserFilter::all);
}
void BM_DigitsSearchOnline(benchmark::State &state) {
    keystroke(state, u"0912"_s, UserFilter::online);
}
void BM_NameSearchNoRouter(benchmark::State &state) {
    keystroke(state, u"عميل رقم 99"_s, UserFilter::noRouter);
}

BENCHMARK(BM_NoSearchAllAccounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLetterSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DigitsSearchOnline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameSearchNoRouter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
