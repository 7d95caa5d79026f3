#pragma once

// Public face: the privacy policy route that the sign-in screens open.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavix::legal {

// The version and build of the running program, as its package information gives them.
struct PackageInfo {
    QString version;
    QString buildNumber; // empty when the build has none
};

// "…" while loading, "—" without information, else the version and " (بناء N)" when there is a
// build number.
QString versionText(bool loading, const std::optional<PackageInfo> &info);

// The support address of the product, shown and copied by the information screens.
QString supportEmail();

// Pushable pages of the information screens.
QUrl aboutAppRoute();
QUrl privacyPolicyRoute();
QUrl licensesRoute();

// The state of the about screen: the version text, loaded once when the screen is first used.
class AboutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QUrl privacyPolicyRoute READ privacyPolicyRoute CONSTANT)
    Q_PROPERTY(QUrl licensesRoute READ licensesRoute CONSTANT)
public:
    using Loader = std::function<QCoro::Task<std::optional<PackageInfo>>()>;

    explicit AboutController(QObject *parent = nullptr);

    // Where the package information comes from (the running program's by default).
    static void setLoader(Loader loader);

    QString versionText() const { return legal::versionText(m_loading, m_info); }
    QString supportEmail() const { return legal::supportEmail(); }
    QUrl privacyPolicyRoute() const { return legal::privacyPolicyRoute(); }
    QUrl licensesRoute() const { return legal::licensesRoute(); }

    // Copies the support address and confirms it in the snack bar for 4 s.
    Q_INVOKABLE void copySupportEmail();

Q_SIGNALS:
    void versionTextChanged();

private:
    QCoro::Task<> load();

    bool m_loading = true;
    std::optional<PackageInfo> m_info;
};

} // namespace tavix::legal
