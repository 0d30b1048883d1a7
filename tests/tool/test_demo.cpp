// The sample data adds up: a fresh program folder, the demo at scale 1, then
// the check over every invariant of stock, ledger and documents.

#include "ToolRun.h"
#include "TempFolder.h"
#include "ToolProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

TEST(ToolDemo, DemoAtScaleOneThenCheckFindsEverythingInOrder) {
    if (PgTest::serverRun()) KELVORA_NEED_SERVER();
    TempFolder folder;
    const QString dir = folder.path();
    ToolProgram data;
    ASSERT_TRUE(data.init(dir));
    const ToolRun demo = runTool({QStringLiteral("demo"), dir, QStringLiteral("--scale"), QStringLiteral("1")});
    ASSERT_EQ(demo.code, 0) << demo.text().toStdString();
    EXPECT_FALSE(demo.text().contains(QStringLiteral("未通过检查"))) << demo.text().toStdString();
    const ToolRun check = runTool({QStringLiteral("check"), dir});
    EXPECT_EQ(check.code, 0) << check.text().toStdString();

    // A second demo into the same database is refused and changes nothing.
    {
        auto counts = [&data] {
            Db db;
            data.open(db);
            return db.scalar(QStringLiteral("select (select count(*) from UMerchant) || '/' || (select count(*) from SPerson) "
                                            "|| '/' || (select count(*) from UWList)"))
                .toString();
        };
        const QString before = counts();
        const ToolRun again = runTool({QStringLiteral("demo"), dir, QStringLiteral("--scale"), QStringLiteral("1")});
        EXPECT_EQ(again.code, 1) << again.text().toStdString();
        EXPECT_TRUE(again.text().contains(QStringLiteral("数据库中已有物品、供应商、人员或单据，示例数据只写入新建的数据库")))
            << again.text().toStdString();
        EXPECT_EQ(counts(), before);
    }

    // Every kind of document is there, loans partly and wholly returned, requests turned into documents.
    {
        Db db;
        data.open(db);
        auto scalar = [&db](const QString& sql) { return db.scalar(sql); };
        for (const char* t : {"USQ", "UIn_CG", "UOut_TH", "UOut_LY", "UOut_JC", "UIn_GH", "UDB", "UOut_BS", "UIn_BY"})
            EXPECT_GT(scalar(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t))).toInt(), 3) << t;
        EXPECT_GT(scalar(QStringLiteral("select count(*) from UOut_JC_Bill where GHCount = theCount")).toInt(), 0);
        EXPECT_GT(scalar(QStringLiteral("select count(*) from UOut_JC_Bill where GHCount > 0 and GHCount < theCount")).toInt(), 0);
        EXPECT_GT(scalar(QStringLiteral("select count(*) from UOut_JC_Bill where GHCount = 0")).toInt(), 0);
        EXPECT_GT(scalar(QStringLiteral("select count(*) from USQ_Bill where theCG > 0")).toInt(), 0);
        EXPECT_GT(scalar(QStringLiteral("select count(*) from USQ_Bill where theLY > 0")).toInt(), 0);
        EXPECT_GT(scalar(QStringLiteral("select count(*) from UIn_GH_Bill where JYT = 'UOut_LY_Bill'")).toInt(), 0);
        // The administrator is granted every storage the sample books into.
        EXPECT_EQ(scalar(QStringLiteral("select count(distinct SID) from UWList")).toInt(), 3);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from SStorage where ID in (select SID from UWList) and SName not in "
                                        "(select SName from SLW where UID = (select ID from SUser where UName = '系统管理员'))"))
                      .toInt(),
                  0);
        // Up to today, ten years back.
        EXPECT_GT(scalar(QStringLiteral("select count(distinct substr(theDate, 1, 7)) from UWList")).toInt(), 110);
        // A stock row deleted by hand is named by the check.
        db.exec(QStringLiteral("delete from UWare where ID = (select w.ID from UWare w where w.WCount > 0 order by w.ID limit 1)"));
    }
    const ToolRun broken = runTool({QStringLiteral("check"), dir});
    EXPECT_NE(broken.code, 0);
    EXPECT_TRUE(broken.text().contains(QStringLiteral("库存记录已被手工删除"))) << broken.text().toStdString();
}

} // namespace
