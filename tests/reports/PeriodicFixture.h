#pragma once
// Documents of every kind on a few days around the turn of 2023/2024, for the
// periodic reports' tests.
#include "AppFixture.h"
#include "ReportData.h"

#include "app/PeriodTotals.h"

#include <QVariantMap>

class PeriodicFigures : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ReportData data{dm->db()};
        a = addArticle(QStringLiteral("A1"));
        exec(QStringLiteral("UPDATE UArticle SET APrice = 2.5 WHERE ID = ?"), {a});
        exec(QStringLiteral("INSERT INTO UMerchant(MName) VALUES('甲商')"));
        const QVariant m = scalar(QStringLiteral("SELECT max(ID) FROM UMerchant"));
        const QVariantMap jia{{"SName", QStringLiteral("甲库")}};
        const QVariantMap yi{{"SName", QStringLiteral("乙库")}};
        data.header("USQ", "S1", "2024-01-15");
        data.line("USQ", "S1", a, 3, 9);  // valued at the article's price, not the line's
        data.header("UIn_CG", "C1", "2024-01-15", 0, {{"SName", QStringLiteral("甲库")}, {"MID", m}});
        data.line("UIn_CG", "C1", a, 2, 1.1);
        data.line("UIn_CG", "C1", a, 7, 1, 1);  // a cancelled line
        data.header("UIn_CG", "C2", "2024-01-15", 0, {{"SName", QStringLiteral("乙库")}, {"MID", m}});
        data.line("UIn_CG", "C2", a, 5, 2);
        data.header("UOut_LY", "L1", "2024-01-15", 1, jia);  // a cancelled document
        data.line("UOut_LY", "L1", a, 4, 1);
        data.header("UOut_JC", "J1", "2024-01-15", 0, jia);  // live, every line cancelled: no document of the day
        data.line("UOut_JC", "J1", a, 4, 1, 1);
        data.header("UIn_GH", "G1", "2024-01-15");
        data.line("UIn_GH", "G1", a, 1, 0, 0, {{"SID", 99}});
        data.header("UOut_BS", "B1", "2024-01-16", 0, yi);
        data.line("UOut_BS", "B1", a, 0.1, 3);
        data.header("UOut_BS", "B2", "2023-12-31", 0, yi);
        data.line("UOut_BS", "B2", a, 1, 1);
        // Written around the saves: their period totals are built as the
        // upgrade builds those of an older database.
        PeriodTotals::rebuild(dm->db());
    }
    qlonglong a = 0;
};
