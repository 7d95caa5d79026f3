/*
 * Lists the open-source packages and their licences for QML. Each call builds a fresh list of maps
 * with "name" and "licence" keys from a fixed table, in display order.
 */
#include "features/legal/licenses.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::legal {

QVariantList OpenSourceLicenses::packages() const {
    struct Package {
        const char16_t *name;
        const char16_t *licence;
    };
    // Raw UTF-16 literals keep the table constexpr; each entry becomes a QString only while the
    // list is built.
    static constexpr Package list[] = {
        {u"Qt 6", u"LGPL-3.0"},
        {u"QCoro", u"MIT"},
        {u"SQLite", u"Public domain"},
        {u"OpenSSL", u"Apache-2.0"},
        {u"libcurl", u"curl (MIT-style)"},
        {u"libqrencode", u"LGPL-2.1"},
        {u"Zint", u"BSD-3-Clause"},
        {u"QtKeychain", u"BSD-3-Clause"},
        {u"Noto Sans, Noto Sans Arabic, Noto Sans Symbols 2", u"SIL Open Font License 1.1"},
        {u"Material Icons", u"Apache-2.0"},
    };
    QVariantList out;
    for (const Package &p : list) {
        out << QVariantMap{{u"name"_s, QString::fromUtf16(p.name)},
                           {u"licence"_s, QString::fromUtf16(p.licence)}};
    }
    return out;
}

} // namespace tavix::legal
