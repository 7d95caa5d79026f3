#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavix::print_studio {

// The rules of the studio's form controls, which hold no data of their own: when a stepper
// button is active, where a slider stands, the colour palette and the hex colour entry.
namespace studio_rules {
bool canDecrement(int value, int min, bool enabled);
bool canIncrement(int value, int max, bool enabled);
double sliderPosition(double value, double min, double max);
// The 20 palette colours, ARGB.
const std::vector<quint32> &palette();
// The colour as six hex digits RRGGBB, upper case.
QString hexText(quint32 argb);
// The colour of a hex entry, opaque; none for text that is not a hex number of at most 32 bits.
std::optional<quint32> parseHex(const QString &text);
// Side by side from 680 pixels with two children or more.
bool rowForm(double width, int children);
} // namespace studio_rules

class StudioWidgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    Q_PROPERTY(QColor studioColor READ studioColor CONSTANT)
public:
    static StudioWidgets *create(QQmlEngine *, QJSEngine *);

    // ARGB values travel to QML as numbers (they do not fit a signed 32-bit integer).
    QVariantList palette() const;
    QColor studioColor() const { return QColor::fromRgba(0xFF6E73A8); }

    Q_INVOKABLE bool canDecrement(int value, int min, bool enabled) const;
    Q_INVOKABLE bool canIncrement(int value, int max, bool enabled) const;
    Q_INVOKABLE double sliderPosition(double value, double min, double max) const;
    Q_INVOKABLE QColor argbColor(double argb) const;
    Q_INVOKABLE bool sameArgb(double a, double b) const;
    Q_INVOKABLE QString hexText(double argb) const;
    Q_INVOKABLE QString hexDialogTitle(const QString &label) const;
    // The ARGB number of a hex entry, or undefined when it changes nothing.
    Q_INVOKABLE QVariant parseHex(const QString &text) const;
    Q_INVOKABLE bool rowForm(double width, int children) const;
    Q_INVOKABLE bool isBlank(const QString &text) const { return text.trimmed().isEmpty(); }
};

} // namespace tavix::print_studio
