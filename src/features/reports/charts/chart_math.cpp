#include "features/reports/charts/chart_math.h"

#include "core/utils/formatters.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QLinearGradient>
#include <QPen>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::reports::charts {

QVariantMap ChartSeries::toVariant() const {
    QVariantList list;
    list.reserve(values.size());
    for (double v : values) {
        list.append(v);
    }
    return {{u"label"_s, label}, {u"color"_s, color}, {u"values"_s, list}, {u"area"_s, area}, {u"texts"_s, texts}};
}

double niceInterval(double x) {
    if (!(x > 0) || !std::isfinite(x)) {
        return 1;
    }
    const double m = std::pow(10.0, std::floor(std::log10(x / 4)));
    const double r = x / 4 / m;
    const double multiplier = r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10;
    return multiplier * m;
}

namespace {

// |value| / unit rounded half away from zero to `decimals` (0 or 1) decimals, written without
// a trailing ".0". The division is by the unit of the shown digit, so halves such as 1,250 stay
// exact halves.
QString roundedText(double magnitude, double unit, int decimals) {
    const double digitUnit = decimals == 1 ? unit / 10 : unit;
    const double scaled = std::round(magnitude / digitUnit); // std::round: half away from zero
    if (decimals == 0) {
        return QString::number(qint64(scaled));
    }
    const qint64 tenths = qint64(scaled);
    const qint64 whole = tenths / 10;
    const qint64 rest = tenths % 10;
    return rest == 0 ? QString::number(whole) : QString::number(whole) + u'.' + QString::number(rest);
}

} // namespace

QString fmtCompactNum(double value) {
    if (!std::isfinite(value)) {
        return u"0"_s;
    }
    const double magnitude = std::fabs(value);
    const QString sign = value < 0 ? u"-"_s : QString();
    struct Unit {
        double size;
        QChar suffix;
    };
    for (const Unit &unit : {Unit{1e9, u'B'}, Unit{1e6, u'M'}, Unit{1e3, u'K'}}) {
        if (magnitude >= unit.size) {
            const double q = magnitude / unit.size;
            return sign + roundedText(magnitude, unit.size, q >= 10 ? 0 : 1) + unit.suffix;
        }
    }
    if (magnitude == std::floor(magnitude)) {
        return sign + QString::number(qint64(magnitude));
    }
    const qint64 tenths = qint64(std::round(magnitude * 10));
    return sign + QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
}

ChartScale chartScale(const QList<QList<double>> &series, bool line) {
    ChartScale s;
    for (const QList<double> &values : series) {
        s.n = std::max(s.n, int(values.size()));
        for (double v : values) {
            s.maxV = std::max(s.maxV, v);
            s.minV = std::min(s.minV, v);
        }
    }
    s.interval = niceInterval(std::max(s.maxV, -s.minV));
    s.minY = s.minV < 0 ? std::floor(s.minV / s.interval) * s.interval : 0;
    s.maxY = std::ceil(s.maxV / s.interval) * s.interval;
    if (line && s.maxV == 0) {
        s.maxY += s.interval;
    }
    return s;
}

QList<int> labelIndices(int n, int labelEvery) {
    const int step = labelEvery > 0 ? labelEvery : std::max(1, int(std::ceil(double(n) / 6)));
    QList<int> out;
    for (int i = 0; i < n; i += step) {
        out.append(i);
    }
    return out;
}

QList<double> gridValues(double minY, double maxY, double interval) {
    QList<double> out;
    if (!(interval > 0)) {
        return out;
    }
    const qint64 first = qint64(std::llround(minY / interval));
    const qint64 last = qint64(std::llround(maxY / interval));
    for (qint64 k = first; k <= last && out.size() < 64; ++k) {
        out.append(double(k) * interval);
    }
    return out;
}

QList<QPointF> monotoneCurve(const QList<double> &values, int steps) {
    QList<QPointF> out;
    const qsizetype n = values.size();
    if (n == 0) {
        return out;
    }
    if (n == 1) {
        out.append({0, values[0]});
        return out;
    }
    steps = std::max(1, steps);
    // Slopes of the segments (x steps of 1) and tangents that keep every segment monotone: at a
    // turn the tangent is flat, elsewhere no steeper than either neighbouring slope, and at the
    // ends the slope of the end segment.
    QList<double> slope(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        slope[i] = values[i + 1] - values[i];
    }
    QList<double> tangent(n);
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const double a = slope[i - 1];
        const double b = slope[i];
        if (a * b <= 0) {
            tangent[i] = 0;
        } else {
            const double sign = a > 0 ? 1 : -1;
            tangent[i] = sign * std::min({std::fabs(a), std::fabs(b), 0.5 * std::fabs(a + b)});
        }
    }
    out.reserve(qsizetype((n - 1) * steps + 1));
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double y0 = values[i];
        const double y1 = values[i + 1];
        const double m0 = tangent[i];
        const double m1 = tangent[i + 1];
        for (int k = 0; k < steps; ++k) {
            const double t = double(k) / steps;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 +
                             (t3 - t2) * m1;
            out.append({double(i) + t, std::clamp(y, std::min(y0, y1), std::max(y0, y1))});
        }
    }
    out.append({double(n - 1), values[n - 1]});
    return out;
}

QVariantMap ChartMath::scale(const QVariantList &series, bool line) const {
    QList<QList<double>> lists;
    for (const QVariant &entry : series) {
        QList<double> values;
        for (const QVariant &v : entry.toList()) {
            values.append(v.toDouble());
        }
        lists.append(values);
    }
    const ChartScale s = chartScale(lists, line);
    const bool empty = s.n == 0 || (!line && s.maxV == 0 && s.minV == 0);
    return {{u"n"_s, s.n},           {u"minY"_s, s.minY}, {u"maxY"_s, s.maxY},
            {u"interval"_s, s.interval}, {u"empty"_s, empty}};
}

QString ChartMath::format(double value, const QString &kind) const {
    return kind == u"bytes"_s ? fmtBytes(value) : fmtCompactNum(value);
}

QVariantMap ChartMath::titles(const QStringList &xLabels, int n, int labelEvery, double minY, double maxY,
                              double interval, const QString &yFormat) const {
    QVariantList x;
    for (int i : labelIndices(n, labelEvery)) {
        x.append(QVariantMap{{u"index"_s, i}, {u"text"_s, i < xLabels.size() ? xLabels[i] : QString()}});
    }
    QVariantList y;
    for (double v : gridValues(minY, maxY, interval)) {
        y.append(QVariantMap{{u"value"_s, v}, {u"text"_s, format(v, yFormat)}});
    }
    return {{u"x"_s, x}, {u"y"_s, y}};
}

QVariantMap ChartMath::grid(double minY, double maxY, double interval) const {
    QVariantList values;
    for (double v : gridValues(minY, maxY, interval)) {
        values.append(v);
    }
    return {{u"values"_s, values}, {u"width"_s, 1}, {u"opacity"_s, 0.5}};
}

void ChartMath::setCurve(QObject *series, const QVariantList &values) const {
    auto *xy = qobject_cast<QXYSeries *>(series);
    if (!xy) {
        return;
    }
    QList<double> list;
    list.reserve(values.size());
    for (const QVariant &v : values) {
        list.append(v.toDouble());
    }
    const int steps = std::clamp(int(480 / std::max<qsizetype>(1, list.size())), 1, 8);
    xy->replace(monotoneCurve(list, steps));
}

void ChartMath::setBaseline(QObject *series, int n) const {
    if (auto *xy = qobject_cast<QXYSeries *>(series)) {
        xy->replace(QList<QPointF>{{0, 0}, {double(std::max(n - 1, 1)), 0}});
    }
}

void ChartMath::selectBar(QObject *barSet, int index) const {
    if (auto *set = qobject_cast<QBarSet *>(barSet); set && index >= 0) {
        set->deselectAllBars();
        set->selectBar(index);
    }
}

void ChartMath::fillArea(QObject *areaSeries, const QColor &color) const {
    auto *area = qobject_cast<QAreaSeries *>(areaSeries);
    if (!area) {
        return;
    }
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = color;
    top.setAlphaF(0.28f);
    QColor bottom = color;
    bottom.setAlphaF(0.02f);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    area->setBrush(gradient);
    // The area's edge is the series' line.
    area->setPen(QPen(QBrush(color), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace tavix::reports::charts
