/*
 * Writes documents straight into their header and line tables with plain INSERT statements, so
 * tests can set up the lists and reports without going through the saves. header and line each
 * build matching column and value lists and hand them to insert, which turns them into one
 * statement.
 */
#pragma once
// Documents written straight into the tables, for the lists and reports to read.

#include "platform/Db.h"

#include <QStringList>
#include <QVariantMap>

struct ReportData {
    // Held by reference, so the Db must outlive this struct.
    Db& db;

    // A document header; extra: further columns (SName, theLYPro, DName, ...).
    void header(const QString& table, const QString& num, const QString& date, int del = 0,
                const QVariantMap& extra = {}) {
        // myDate and theDate both get the one date passed in.
        QStringList cols{QStringLiteral("theNum"), QStringLiteral("myDate"), QStringLiteral("theDate"), QStringLiteral("theDel")};
        QVariantList vals{num, date, date, del};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            cols << it.key();
            vals << it.value();
        }
        insert(table, cols, vals);
    }

    // A document line; the price goes where the kind keeps it (none for returns).
    void line(const QString& table, const QString& num, const QVariant& aid, double count, double price, int del = 0,
              const QVariantMap& extra = {}) {
        QStringList cols{QStringLiteral("theNum"), QStringLiteral("AID"), QStringLiteral("theCount"), QStringLiteral("theDel")};
        QVariantList vals{num, aid, count, del};
        // For example, a USQ line with price 9 writes APrice = 9, a UOut_BS line writes thePrice,
        // and a UIn_GH line writes no price, ignoring the argument.
        if (table == QLatin1String("USQ") || table == QLatin1String("UIn_CG") || table == QLatin1String("UOut_TH")) {
            cols << QStringLiteral("APrice");
            vals << price;
        } else if (table != QLatin1String("UIn_GH")) {
            cols << QStringLiteral("thePrice");
            vals << price;
        }
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            cols << it.key();
            vals << it.value();
        }
        // The line table's name is the header table's name plus _Bill.
        insert(table + QStringLiteral("_Bill"), cols, vals);
    }

    void insert(const QString& table, const QStringList& cols, const QVariantList& vals) {
        QStringList marks;
        // There is one ? per column. Values are bound by position, so vals must keep cols' order;
        // header and line keep it by appending each key and its value together.
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        db.exec(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                vals);
    }
};
