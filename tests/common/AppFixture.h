#pragma once
// A fresh program folder with a new database, the data module opened on it,
// the scripted Ui installed and the clock fixed at 2024-03-07 10:00.
//
// The engine is a parameter of the run: KELVORA_TEST_ENGINE=server puts
// each test's database on the PostgreSQL server of KELVORA_TEST_PG (a new
// database per test, copied from a template that holds the new schema and
// its initial rows, dropped after the test; the folder's Data/server.conf
// names it). Without a server such a run skips its tests, except in CI.

#include "TableDump.h"
#include "TempFolder.h"
#include "app/TfrmDM.h"
#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariant>

#include <memory>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs in as the administrator (user 1, every grant) without the window.
    void loginAsAdmin();
    // Shortcuts to the database.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    void exec(const QString& sql, const QVariantList& params = {});
    int count(const QString& sql, const QVariantList& params = {});
    // Every row the select yields as one text, the same on both engines:
    // each row's columns joined by columnSep, the rows joined by rowSep; a
    // number as the program shows it (12.5, 3, never 12.5000), null as "".
    // The same on another connection (the free function of TableDump.h,
    // which the member below would otherwise hide in a fixture's tests).
    static QString rowsText(Db& db, const QString& sql, const QVariantList& params = {}) {
        return ::rowsText(db, sql, params);
    }
    QString rowsText(const QString& sql, const QVariantList& params = {}, const QString& columnSep = QStringLiteral("|"),
                     const QString& rowSep = QStringLiteral(","));
    // Inserts an article and returns its ID.
    qlonglong addArticle(const QString& num, const QString& name = QStringLiteral("签字笔"));

    // Whether this run's database is on a server.
    static bool onServer();
    // Opens another connection to the test's database, as a second
    // workstation (or, readOnly, a check that writes nothing) would: the
    // file, or the server's database.
    void openAnother(Db& other, bool readOnly = false);

    TempFolder folder;
    QString serverDatabase;  // the test's database on the server
    std::unique_ptr<TfrmDM> dm;
    std::unique_ptr<ScriptedUi> ui;
    QDateTime now;
};
