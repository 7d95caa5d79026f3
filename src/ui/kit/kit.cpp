#include "ui/kit/kit.h"

#include "core/utils/formatters.h"
#include "ui/kit/kit_rules.h"

namespace tavix::ui_kit {

Kit::Kit(QObject *parent)
    : QObject(parent) {}

int Kit::snackMaxLines() const {
    return ui_kit::snackMaxLines;
}
int Kit::wideColumnCount(double width, int childCount) const {
    return ui_kit::wideColumnCount(width, childCount);
}
bool Kit::statTileStacked(double width) const {
    return ui_kit::statTileStacked(width);
}
bool Kit::emptyStateCompact(double height) const {
    return ui_kit::emptyStateCompact(height);
}
int Kit::countDecimals(double target, int decimals) const {
    return ui_kit::countDecimals(target, decimals < 0 ? std::nullopt : std::optional<int>(decimals));
}
QString Kit::countText(double value, int decimals, const QString &suffix) const {
    return ui_kit::countText(value, decimals, suffix);
}
int Kit::entranceDelayMs(int index, int stepMs) const {
    return ui_kit::entranceDelayMs(index, stepMs);
}
double Kit::clampProgress(double value) const {
    return ui_kit::clampProgress(value);
}
QString Kit::progressLine(double fraction, const QString &text) const {
    return ui_kit::progressLine(fraction, text);
}
QVariantList Kit::skeletonLineFractions(int row) const {
    QVariantList out;
    for (double f : ui_kit::skeletonLineFractions(row)) {
        out << f;
    }
    return out;
}
QString Kit::dateTimeText(const QDateTime &moment) const {
    return fmtDateTime(moment);
}
QVariantMap Kit::screenPadding(double bottom) const {
    return {{QStringLiteral("left"), 16},
            {QStringLiteral("top"), 16},
            {QStringLiteral("right"), 16},
            {QStringLiteral("bottom"), bottom}};
}

} // namespace tavix::ui_kit
