#pragma once

#include <QList>
#include <QString>
#include <optional>

// The rules of the kit's controls that decide what they show, apart from how they draw it.
namespace tavix::ui_kit {

// WideColumns: ⌊(width + 12) / 312⌋ columns, at least 1, at most 2 and at most one per child.
int wideColumnCount(double availableWidth, int childCount);

// StatTile lays its icon beside the value from 132 pixels wide, stacks them below that.
bool statTileStacked(double availableWidth);

// EmptyState is the compact row below 170 pixels of height, the full column from 170.
bool emptyStateCompact(double availableHeight);

// AnimatedCount: the given decimals, else 1 for a target that is not whole and 0 for one that is.
int countDecimals(double target, std::optional<int> decimals);
// The text of a shown value: with decimals, rounded to them and written as money (at most two
// decimals, none when the cents are zero); without, the nearest whole number. Suffix appended.
QString countText(double value, int decimals, const QString &suffix);

// FadeSlideIn starts step (55 ms) × the index (held to 0…12) after it is placed.
int entranceDelayMs(int index, int stepMs = 55);

// ProgressBar: the value held to 0…1. ProgressDialogContent: "46% — text".
double clampProgress(double value);
QString progressLine(double fraction, const QString &text);

// SkeletonList: the widths of a row's two lines as fractions of the row's remaining width.
QList<double> skeletonLineFractions(int row);

// The snack bar.
enum class SnackKind { Info, Success, Error };
int snackDurationMs(SnackKind kind);
inline constexpr int snackMaxLines = 4;

} // namespace tavix::ui_kit
