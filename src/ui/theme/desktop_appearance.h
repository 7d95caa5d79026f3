#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

namespace tavix::theme {

// What the desktop asks of applications: a dark or light colour scheme and whether to reduce
// motion. On Linux both come from the desktop portal's settings over the session bus (the
// colour scheme from org.freedesktop.appearance, motion from the GNOME interface settings) and
// follow their changes. Without a portal the desktop counts as light with motion allowed.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    // The process-wide instance, which starts asking the portal on first use.
    static DesktopAppearance &instance();

    bool prefersDark() const { return m_prefersDark; }
    bool reduceMotion() const { return m_reduceMotion; }

    // Set by tests and by the portal's answers.
    void setPrefersDark(bool dark);
    void setReduceMotion(bool reduce);

    // The portal's colour-scheme value: 1 asks for dark; 0 (no preference) and 2 mean light.
    static bool colorSchemeIsDark(const QVariant &value);
    // GNOME's enable-animations: false asks to reduce motion.
    static bool animationsMeanReduced(const QVariant &value);

Q_SIGNALS:
    void prefersDarkChanged();
    void reduceMotionChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    explicit DesktopAppearance(QObject *parent = nullptr);
    void connectPortal();
    void readSetting(const QString &group, const QString &key);
    void applySetting(const QString &group, const QString &key, const QVariant &value);

    bool m_prefersDark = false;
    bool m_reduceMotion = false;
};

} // namespace tavix::theme
