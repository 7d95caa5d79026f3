#pragma once

#include <QList>

#include <optional>

namespace tavix::hotspot {

// The value met most often among the present ones; on a tie the one met first. None when no
// value is present.
template <typename T> std::optional<T> mostFrequent(const QList<std::optional<T>> &values) {
    QList<T> seen;
    QList<int> counts;
    for (const std::optional<T> &value : values) {
        if (!value) {
            continue;
        }
        const qsizetype at = seen.indexOf(*value);
        if (at < 0) {
            seen.append(*value);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    std::optional<T> best;
    int bestCount = 0;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        if (counts.at(i) > bestCount) {
            best = seen.at(i);
            bestCount = counts.at(i);
        }
    }
    return best;
}

} // namespace tavix::hotspot
