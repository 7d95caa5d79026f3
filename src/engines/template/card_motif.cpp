/*
 * Describes the decorative motifs as fixed lists of shapes in fractional coordinates, and supplies
 * the sine those shapes are drawn with. Each motif's shapes live in a static vector built on first
 * use, so motifShapes returns a reference that stays valid for the rest of the program. Stars are
 * laid out by starOffsets, which computes both coordinates through motifSin instead of the library
 * sine.
 */
#include "engines/template/card_motif.h"

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tavix::templates {

// These are user-facing names; an enum value outside the six cases falls through to the empty
// text.
QString cardMotifLabel(CardMotif motif) {
    switch (motif) {
    case CardMotif::none:
        return u"بلا زخرفة"_s;
    case CardMotif::ramadan:
        return u"هلال وفانوس"_s;
    case CardMotif::eid:
        return u"نجوم العيد"_s;
    case CardMotif::football:
        return u"كرة القدم"_s;
    case CardMotif::wave:
        return u"موجة"_s;
    case CardMotif::corner:
        return u"زاوية"_s;
    }
    return QString();
}

// Reduces t into (−π, π] and evaluates the odd Taylor series up to x⁷. Example: t = 7 reduces to x
// ≈ 0.717, and the result is ≈ 0.657.
double motifSin(double t) {
    constexpr double twoPi = 2 * std::numbers::pi;
    double x = std::fmod(t, twoPi);
    // fmod keeps the sign of t, so a negative angle lands in (−2π, 0] and has to be lifted into
    // [0, 2π).
    if (x < 0) {
        x += twoPi;
    }
    // Shifting into (−π, π] keeps |x| ≤ π, the range over which the series is cut off after its x⁷
    // term.
    if (x > std::numbers::pi) {
        x -= twoPi;
    }
    const double x3 = x * x * x;
    const double x5 = x3 * x * x;
    const double x7 = x5 * x * x;
    return x - x3 / 6 + x5 / 120 - x7 / 5040;
}

std::array<std::pair<double, double>, 10> MotifShape::starOffsets(double radius) {
    std::array<std::pair<double, double>, 10> points;
    for (int k = 0; k < 10; ++k) {
        // Points are 36° apart, starting at −90°. Even k are tips at the full radius and odd k are
        // inner corners at 0.42 of it. sin(θ + π/2) is the cosine, so k = 0 gives (0, −radius),
        // the top tip when y points downwards.
        const double theta = k * std::numbers::pi / 5 - std::numbers::pi / 2;
        const double length = k % 2 == 0 ? radius : 0.42 * radius;
        points[std::size_t(k)] = {length * motifSin(theta + std::numbers::pi / 2), length * motifSin(theta)};
    }
    return points;
}

namespace {

MotifShape circle(double x, double y, double r, double opacity) {
    return {.kind = MotifShapeKind::circle, .x = x, .y = y, .r = r, .opacity = opacity};
}

MotifShape star(double x, double y, double r, double opacity) {
    return {.kind = MotifShapeKind::star, .x = x, .y = y, .r = r, .opacity = opacity};
}

MotifShape polygon(std::vector<double> points, double opacity) {
    return {.kind = MotifShapeKind::polygon, .points = std::move(points), .opacity = opacity};
}

} // namespace

const std::vector<MotifShape> &motifShapes(CardMotif motif) {
    static const std::vector<MotifShape> none;
    // The crescent gives its outer disc in x, y, r and its inner disc in x2, y2, r2; each polygon
    // lists its corners as x, y pairs.
    static const std::vector<MotifShape> ramadan{
        {.kind = MotifShapeKind::crescent,
         .x = 0.13,
         .y = 0.3,
         .r = 0.34,
         .x2 = 0.175,
         .y2 = 0.27,
         .r2 = 0.29,
         .opacity = 0.22},
        star(0.3, 0.13, 0.07, 0.22),
        star(0.06, 0.72, 0.05, 0.16),
        polygon({0.88, 0.16, 0.95, 0.16, 0.915, 0.08}, 0.18),
        polygon({0.875, 0.2, 0.965, 0.2, 0.945, 0.66, 0.895, 0.66}, 0.16),
        polygon({0.88, 0.7, 0.96, 0.7, 0.96, 0.78, 0.88, 0.78}, 0.18),
    };
    static const std::vector<MotifShape> eid{
        star(0.12, 0.26, 0.26, 0.2),   star(0.3, 0.66, 0.09, 0.17),    circle(0.9, 0.2, 0.1, 0.14),
        circle(0.8, 0.62, 0.06, 0.12), circle(0.95, 0.74, 0.05, 0.12),
    };
    static const std::vector<MotifShape> football{
        circle(0.12, 0.3, 0.3, 0.16),
        polygon({0.09, 0.22, 0.155, 0.255, 0.135, 0.35, 0.065, 0.35, 0.04, 0.255}, 0.22),
        polygon({0, 0.93, 1, 0.86, 1, 1, 0, 1}, 0.13),
        circle(0.92, 0.22, 0.09, 0.12),
    };
    static const std::vector<MotifShape> wave{
        polygon({0, 0.72, 0.35, 0.86, 0.72, 0.68, 1, 0.82, 1, 1, 0, 1}, 0.14),
        circle(0.9, 0.18, 0.18, 0.12),
    };
    static const std::vector<MotifShape> corner{
        polygon({0, 0, 0.42, 0, 0, 0.72}, 0.16),
        circle(0.93, 0.85, 0.16, 0.12),
    };
    switch (motif) {
    case CardMotif::none:
        return none;
    case CardMotif::ramadan:
        return ramadan;
    case CardMotif::eid:
        return eid;
    case CardMotif::football:
        return football;
    case CardMotif::wave:
        return wave;
    case CardMotif::corner:
        return corner;
    }
    // Reached only for a value outside the enumeration, which gets the empty list.
    return none;
}

} // namespace tavix::templates
