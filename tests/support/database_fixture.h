#pragma once

// A fixture with a fresh local database per test (tests that use it link tavix_core_db).

#include "core/db/app_database.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tavix::test {

// The rows of a query, each as its cells joined by "|" (NULL for a null cell).
inline QStringList rowsOf(const std::shared_ptr<db::Database> &db, const QString &sql,
                          db::SqlArgs args = {}) {
    QStringList out;
    for (const db::Row &row : test::waitFor(db->query(sql, std::move(args)))) {
        QStringList cells;
        for (const QVariant &cell : row.values()) {
            cells.append(cell.isNull() ? QStringLiteral("NULL") : cell.toString());
        }
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name =
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        app = test::waitFor(
            db::AppDatabase::openAt(scratchDir() + QLatin1Char('/') + name + QStringLiteral(".db")));
    }
    void TearDown() override { test::waitFor(app->close()); }

    const std::shared_ptr<db::Database> &db() const { return app->db(); }
    void run(const QString &sql, db::SqlArgs args = {}) {
        test::waitFor(db()->execute(sql, std::move(args)));
    }
    QStringList rows(const QString &sql, db::SqlArgs args = {}) { return rowsOf(db(), sql, std::move(args)); }

    std::shared_ptr<db::AppDatabase> app;
};

} // namespace tavix::test
