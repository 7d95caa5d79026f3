#include "features/print_studio/widgets/studio_widgets.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::print_studio {

namespace studio_rules {

bool canDecrement(int value, int min, bool enabled) {
    return enabled && value > min;
}
bool canIncrement(int value, int max, bool enabled) {
    return enabled && value < max;
}

double sliderPosition(double value, double min, double max) {
    if (!std::isfinite(value)) {
        return min;
    }
    return std::clamp(value, min, std::max(min, max));
}

const std::vector<quint32> &palette() {
    static const std::vector<quint32> colours{
        0xFF111111, 0xFF424242, 0xFF9E9E9E, 0xFFFFFFFF, 0xFF0D47A1, 0xFF1565C0, 0xFF00838F,
        0xFF1B5E20, 0xFF2E7D32, 0xFF00E676, 0xFFF9A825, 0xFFD4AF37, 0xFFE65100, 0xFFB71C1C,
        0xFF880E4F, 0xFF4A148C, 0xFF0B1E3A, 0xFF121212, 0xFFF5F5F5, 0xFFFFF8E1,
    };
    return colours;
}

QString hexText(quint32 argb) {
    return u"%1"_s.arg(argb, 8, 16, QLatin1Char('0')).toUpper().mid(2);
}

std::optional<quint32> parseHex(const QString &text) {
    QString digits = text;
    digits.remove(u'#');
    digits = digits.trimmed();
    if (digits.startsWith(u'+')) {
        digits.remove(0, 1);
    }
    // Only hex digits: a sign, a "0x" prefix or a colour word changes nothing.
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        })) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return quint32(value) | 0xFF000000u;
}

bool rowForm(double width, int children) {
    return width >= 680 && children >= 2;
}

} // namespace studio_rules

StudioWidgets *StudioWidgets::create(QQmlEngine *, QJSEngine *) {
    return new StudioWidgets;
}

QVariantList StudioWidgets::palette() const {
    QVariantList list;
    for (const quint32 colour : studio_rules::palette()) {
        list.append(double(colour));
    }
    return list;
}

bool StudioWidgets::canDecrement(int value, int min, bool enabled) const {
    return studio_rules::canDecrement(value, min, enabled);
}
bool StudioWidgets::canIncrement(int value, int max, bool enabled) const {
    return studio_rules::canIncrement(value, max, enabled);
}
double StudioWidgets::sliderPosition(double value, double min, double max) const {
    return studio_rules::sliderPosition(value, min, max);
}
QColor StudioWidgets::argbColor(double argb) const {
    return QColor::fromRgba(quint32(qint64(argb)));
}
bool StudioWidgets::sameArgb(double a, double b) const {
    return quint32(qint64(a)) == quint32(qint64(b));
}
QString StudioWidgets::hexText(double argb) const {
    return studio_rules::hexText(quint32(qint64(argb)));
}
QString StudioWidgets::hexDialogTitle(const QString &label) const {
    return u"لون "_s + label + u" (RRGGBB)"_s;
}

QVariant StudioWidgets::parseHex(const QString &text) const {
    const std::optional<quint32> argb = studio_rules::parseHex(text);
    return argb ? QVariant(double(*argb)) : QVariant();
}

bool StudioWidgets::rowForm(double width, int children) const {
    return studio_rules::rowForm(width, children);
}

} // namespace tavix::print_studio
