#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

namespace tavix::templates {

// The decorative motif a design lays under the card text.
enum class CardMotif { none, ramadan, eid, football, wave, corner };

QString cardMotifLabel(CardMotif motif);

enum class MotifShapeKind { circle, crescent, star, polygon };

// One shape of a motif. Positions are fractions of the drawing area's width and height from its
// top-left corner (y downwards); radii are fractions of the area's shorter side.
struct MotifShape {
    MotifShapeKind kind = MotifShapeKind::circle;
    double x = 0;
    double y = 0;
    double r = 0;
    // The inner disc of a crescent.
    double x2 = 0;
    double y2 = 0;
    double r2 = 0;
    // The corners of a polygon as x0, y0, x1, y1, …
    std::vector<double> points = {};
    // The alpha the shape is filled with.
    double opacity = 1;

    // The ten points of a star of outer radius `radius` around its centre, the top tip first,
    // in y-downward offsets. Computed with motifSin so every drawing of a star is the same.
    static std::array<std::pair<double, double>, 10> starOffsets(double radius);
};

// The sine the motifs are drawn with: a short polynomial of the angle reduced to [−π, π].
double motifSin(double t);

// The shapes of a motif in drawing order; empty for none.
const std::vector<MotifShape> &motifShapes(CardMotif motif);

} // namespace tavix::templates
