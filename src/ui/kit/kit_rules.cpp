#include "ui/kit/kit_rules.h"

#include "core/utils/formatters.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::ui_kit {

int wideColumnCount(double availableWidth, int childCount) {
    if (childCount <= 0) {
        return 0;
    }
    const int fit = int(std::floor((availableWidth + 12.0) / 312.0));
    return std::clamp(fit, 1, std::min(2, childCount));
}

bool statTileStacked(double availableWidth) {
    return availableWidth < 132.0;
}

bool emptyStateCompact(double availableHeight) {
    return availableHeight < 170.0;
}

int countDecimals(double target, std::optional<int> decimals) {
    if (decimals) {
        return std::max(0, *decimals);
    }
    return std::floor(target) == target ? 0 : 1;
}

QString countText(double value, int decimals, const QString &suffix) {
    if (decimals > 0) {
        const double factor = std::pow(10.0, decimals);
        return fmtMoney(std::round(value * factor) / factor) + suffix;
    }
    return fmtInt(value) + suffix;
}

int entranceDelayMs(int index, int stepMs) {
    return stepMs * std::clamp(index, 0, 12);
}

double clampProgress(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return std::clamp(value, 0.0, 1.0);
}

QString progressLine(double fraction, const QString &text) {
    return QString::number(std::lround(std::max(0.0, fraction) * 100.0)) + u"% — "_s + text;
}

QList<double> skeletonLineFractions(int row) {
    return row % 2 == 0 ? QList<double>{0.55, 0.8} : QList<double>{0.4, 0.7};
}

int snackDurationMs(SnackKind kind) {
    return kind == SnackKind::Error ? 5000 : 3500;
}

} // namespace tavix::ui_kit
