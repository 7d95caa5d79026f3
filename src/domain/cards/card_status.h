#pragma once

#include <QString>

#include <array>
#include <map>

namespace tavix::cards {

// The card life cycle, stored in cards.status by its value (the same as its name).
enum class CardStatus { Generated, Printed, Sold, Active, Used, Expired, Cancelled };

namespace card_status {
// Every status in its fixed order.
const std::array<CardStatus, 7> &all();
QString value(CardStatus status);
QString label(CardStatus status);
// The status whose value equals `text`; Generated for any other text.
CardStatus fromValue(const QString &text);
// Changes the store applies (sales, reconciliation, prints, cancelling).
bool canTransitionTo(CardStatus from, CardStatus to);
// Changes the operator may pick by hand for one card.
bool canManuallyTransitionTo(CardStatus from, CardStatus to);
} // namespace card_status

// The print state of a batch, stored in batches.print_status by its value.
enum class BatchPrintStatus { NotPrinted, Printed, Reprinted };

namespace batch_print_status {
QString value(BatchPrintStatus status); // "not_printed", "printed", "reprinted"
QString label(BatchPrintStatus status);
BatchPrintStatus fromValue(const QString &text);
} // namespace batch_print_status

// How many cards of one batch are in each status; statuses without cards are absent.
class BatchStatusSummary {
public:
    BatchStatusSummary() = default;
    explicit BatchStatusSummary(std::map<CardStatus, qint64> counts) : m_counts(std::move(counts)) {}

    qint64 of(CardStatus status) const {
        auto it = m_counts.find(status);
        return it == m_counts.end() ? 0 : it->second;
    }
    qint64 total() const {
        qint64 sum = 0;
        for (const auto &[status, count] : m_counts) {
            sum += count;
        }
        return sum;
    }
    void add(CardStatus status, qint64 count) { m_counts[status] += count; }
    const std::map<CardStatus, qint64> &counts() const { return m_counts; }

    bool operator==(const BatchStatusSummary &) const = default;

private:
    std::map<CardStatus, qint64> m_counts;
};

} // namespace tavix::cards
