#pragma once

#include <cstddef>
#include <vector>

namespace tavix {

// One page of a list query. Queries fetch `limit + 1` rows: the extra row only tells that more
// exist. To load more, the caller raises its limit and runs the query again.
template <typename T> class Paged {
public:
    static Paged fromOverfetch(std::vector<T> rows, int limit) {
        Paged page;
        const auto size = limit < 0 ? 0 : std::size_t(limit);
        if (rows.size() > size) {
            rows.erase(rows.begin() + std::ptrdiff_t(size), rows.end());
            page.m_hasMore = true;
        }
        page.m_items = std::move(rows);
        return page;
    }

    const std::vector<T> &items() const { return m_items; }
    bool hasMore() const { return m_hasMore; }

private:
    Paged() = default;
    std::vector<T> m_items;
    bool m_hasMore = false;
};

} // namespace tavix
