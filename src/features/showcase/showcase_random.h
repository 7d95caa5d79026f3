#pragma once

#include <QtGlobal>
#include <cstdint>

namespace tavix::showcase {

// The demonstration data's own pseudo-random source (SplitMix64), so that one seed gives the
// same data with every compiler and standard library.
class ShowcaseRandom {
public:
    explicit ShowcaseRandom(std::uint64_t seed)
        : m_state(seed) {}

    // A uniform whole number from 0 to n - 1 (0 when n is below 1), without modulo bias.
    qint64 draw(qint64 n) {
        if (n <= 1) {
            return 0;
        }
        const std::uint64_t range = std::uint64_t(n);
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
        std::uint64_t value = next();
        while (value >= limit) {
            value = next();
        }
        return qint64(value % range);
    }

private:
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state;
};

} // namespace tavix::showcase
