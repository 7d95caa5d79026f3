#pragma once

// The scales, labels and curves of the report charts, worked out here so the chart views only
// place what they are given.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavix::reports::charts {

// The data of one line or one colour of bars. `texts` are the read-out texts of the values
// (empty: the chart's own format).
struct ChartSeries {
    QString label;
    QColor color;
    QList<double> values;
    bool area = true;
    QStringList texts;

    QVariantMap toVariant() const;
};

// The step of the value axis: at most four steps up to x, of 1, 2 or 5 times a power of ten;
// 1 for a range that is not a positive finite number.
double niceInterval(double x);

// A short number for axes and read-outs, Latin digits, K, M or B: one decimal below 10 of a
// unit and none from 10, rounded half away from zero at the shown digit ("1.3K" for 1,250,
// "1000K" for 999,950); below 1,000 whole values as integers and others with one decimal.
QString fmtCompactNum(double value);

// The scale of a line or bar chart over its series.
struct ChartScale {
    int n = 0;       // the largest number of values of a series
    double minV = 0; // at most 0
    double maxV = 0; // at least 0
    double interval = 1;
    double minY = 0;
    double maxY = 1;
};
// Line charts add one interval of height to an all-zero chart; bar charts do not.
ChartScale chartScale(const QList<QList<double>> &series, bool line);

// The indices of the index axis that carry a label: every `labelEvery`-th, else every
// max(1, ceil(n / 6))-th, from 0.
QList<int> labelIndices(int n, int labelEvery = 0);
// The values of the value axis that carry a label and a grid line: every multiple of the
// interval from minY to maxY.
QList<double> gridValues(double minY, double maxY, double interval);

// The points of a smooth line through (i, values[i]) that never leaves the band of a
// segment's two values (a monotone cubic), `steps` points per segment.
QList<QPointF> monotoneCurve(const QList<double> &values, int steps);

// What the chart views ask of C++.
class ChartMath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ChartMath(QObject *parent = nullptr)
        : QObject(parent) {}

    Q_INVOKABLE QString compact(double value) const { return fmtCompactNum(value); }
    // {n, minY, maxY, interval, empty}: `series` is a list of the series' value lists.
    Q_INVOKABLE QVariantMap scale(const QVariantList &series, bool line) const;
    // The labels of both axes: {x: [{index, text}], y: [{value, text}]}; `yFormat` is
    // "compact" or "bytes".
    Q_INVOKABLE QVariantMap titles(const QStringList &xLabels, int n, int labelEvery, double minY, double maxY,
                                   double interval, const QString &yFormat) const;
    // The horizontal grid: {values, width, opacity}.
    Q_INVOKABLE QVariantMap grid(double minY, double maxY, double interval) const;
    Q_INVOKABLE QString format(double value, const QString &kind) const;
    // Puts the curve of `values` into a line series (a QXYSeries).
    Q_INVOKABLE void setCurve(QObject *series, const QVariantList &values) const;
    // A flat line at 0 over the series' x range, the lower edge of an area.
    Q_INVOKABLE void setBaseline(QObject *series, int n) const;
    // Shows the bar at `index` of a bar set (a QBarSet) in its selected colour.
    Q_INVOKABLE void selectBar(QObject *barSet, int index) const;
    // The area's fill, the colour from 28 % at the top to 2 % at the bottom, under its line.
    Q_INVOKABLE void fillArea(QObject *areaSeries, const QColor &color) const;
};

} // namespace tavix::reports::charts
