#pragma once

#include "support/test_paths.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Readable failures: texts print as UTF-8.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tavix::mikrotik::test {

// Compares a generated script with its reviewed copy `name` in `folder` (relative to the source
// tree). With TAVIX_UPDATE_GOLDEN=1 in the environment the copy is rewritten instead (review the
// diff before committing it).
inline void expectGoldenIn(const QString &folder, const QString &name, const QString &text) {
    const QString path = tavix::test::sourceDir() + u'/' + folder + u'/' + name;
    QFile file(path);
    if (qEnvironmentVariableIntValue("TAVIX_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString expected = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.toStdString(), expected.toStdString()) << "golden file " << name.toStdString();
}

// The same for a script under golden/ beside these tests.
inline void expectGolden(const QString &name, const QString &text) {
    expectGoldenIn(QStringLiteral("tests/infrastructure/mikrotik/scripts/golden"), name, text);
}

// Whether `text` is exactly one RouterOS string literal that nothing inside it can end early:
// it starts and ends with a quote, every quote, dollar and backslash inside is escaped, and no
// raw control character or non-ASCII character is left.
inline bool isSealedLiteral(const QString &text) {
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) {
        return false;
    }
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 32 || c.unicode() > 126) {
            return false;
        }
        if (c == u'\\') {
            ++i;
            if (i >= text.size() - 1) {
                return false;
            }
            continue;
        }
        if (c == u'"' || c == u'$' || c == u'?') {
            return false;
        }
    }
    return true;
}

} // namespace tavix::mikrotik::test
