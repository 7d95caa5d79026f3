#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavix::ui_kit {

// The kit's rules and texts for its QML controls (see kit_rules.h).
class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int snackMaxLines READ snackMaxLines CONSTANT)
public:
    explicit Kit(QObject *parent = nullptr);

    int snackMaxLines() const;
    Q_INVOKABLE int wideColumnCount(double width, int childCount) const;
    Q_INVOKABLE bool statTileStacked(double width) const;
    Q_INVOKABLE bool emptyStateCompact(double height) const;
    // `decimals` below 0 means "not given".
    Q_INVOKABLE int countDecimals(double target, int decimals) const;
    Q_INVOKABLE QString countText(double value, int decimals, const QString &suffix) const;
    Q_INVOKABLE int entranceDelayMs(int index, int stepMs = 55) const;
    Q_INVOKABLE double clampProgress(double value) const;
    Q_INVOKABLE QString progressLine(double fraction, const QString &text) const;
    Q_INVOKABLE QVariantList skeletonLineFractions(int row) const;
    Q_INVOKABLE QString dateTimeText(const QDateTime &moment) const;
    // The inset of a scrolling screen body: 16 on the left, top and right, `bottom` below.
    Q_INVOKABLE QVariantMap screenPadding(double bottom = 24) const;
};

} // namespace tavix::ui_kit
