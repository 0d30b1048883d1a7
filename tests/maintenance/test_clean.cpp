// Clearing groups of tables: what goes, what stays, and one transaction for all.

#include "AppFixture.h"

#include "maintenance/Maintenance.h"
#include "maintenance/MaintenanceWindows.h"

#include <QCheckBox>
#include <QMap>
#include <QPushButton>

namespace {

// What each group empties, written out; every other table keeps its rows.
const QList<QPair<QString, QStringList>> kGroups = {
    {QStringLiteral("申请单"), {QStringLiteral("USQ"), QStringLiteral("USQ_Bill")}},
    {QStringLiteral("采购单"), {QStringLiteral("UIn_CG"), QStringLiteral("UIn_CG_Bill")}},
    {QStringLiteral("退货单"), {QStringLiteral("UOut_TH"), QStringLiteral("UOut_TH_Bill")}},
    {QStringLiteral("领用单"), {QStringLiteral("UOut_LY"), QStringLiteral("UOut_LY_Bill")}},
    {QStringLiteral("借用单"), {QStringLiteral("UOut_JC"), QStringLiteral("UOut_JC_Bill")}},
    {QStringLiteral("归还单"), {QStringLiteral("UIn_GH"), QStringLiteral("UIn_GH_Bill")}},
    {QStringLiteral("调拨单"), {QStringLiteral("UDB"), QStringLiteral("UDB_Bill")}},
    {QStringLiteral("报损单"), {QStringLiteral("UOut_BS"), QStringLiteral("UOut_BS_Bill")}},
    {QStringLiteral("报溢单"), {QStringLiteral("UIn_BY"), QStringLiteral("UIn_BY_Bill")}},
    {QStringLiteral("库存"), {QStringLiteral("SStorage"), QStringLiteral("UWare"), QStringLiteral("UWList")}},
    {QStringLiteral("物品"), {QStringLiteral("UAType"), QStringLiteral("UArticle"), QStringLiteral("UAFiles")}},
    {QStringLiteral("供应商"), {QStringLiteral("UMerchant")}},
    {QStringLiteral("人员"), {QStringLiteral("SDepartment"), QStringLiteral("SPerson")}},
};
const QStringList kKept = {QStringLiteral("SUser"),   QStringLiteral("SMRX"),       QStringLiteral("SUnit"),
                           QStringLiteral("SPlace"),  QStringLiteral("UAPack"),     QStringLiteral("SLevel"),
                           QStringLiteral("SMenu"),   QStringLiteral("SLW"),        QStringLiteral("SDJ"),
                           QStringLiteral("RUser"),   QStringLiteral("UAccessory"), QStringLiteral("UAPList")};

class Clean : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        Maintenance::setEndProgramHook([this] { ++ended; });
        // Two rows in every table a group empties, and in the kept ones that start empty.
        for (const auto& g : kGroups)
            for (const QString& t : g.second)
                for (int i = 0; i < 2; ++i) exec(QStringLiteral("insert into %1 default values").arg(t));
        for (const QString& t : kKept)
            while (count(QStringLiteral("select * from %1").arg(t)) < 2) exec(QStringLiteral("insert into %1 default values").arg(t));
        before = counts();
    }
    void TearDown() override {
        Maintenance::setEndProgramHook({});
        AppFixture::TearDown();
    }
    // Rows per table of every group, and of tables no group touches.
    QMap<QString, int> counts() {
        QMap<QString, int> m;
        QStringList tables = kKept;
        for (const auto& g : kGroups) tables << g.second;
        for (const QString& t : tables) m[t] = count(QStringLiteral("select * from %1").arg(t));
        return m;
    }
    // The tables of the named groups, emptied.
    QMap<QString, int> expectedAfter(const QStringList& captions) {
        QMap<QString, int> m = before;
        for (const auto& g : kGroups)
            if (captions.contains(g.first))
                for (const QString& t : g.second) m[t] = 0;
        return m;
    }
    QCheckBox* box(TfrmClean& w, const QString& caption) {
        for (QCheckBox* b : w.boxes)
            if (b->text() == caption) return b;
        return nullptr;
    }
    QMap<QString, int> before;
    int ended = 0;
};

TEST_F(Clean, GroupsEmptyExactlyTheirTables) {
    const QStringList cases[] = {
        {QStringLiteral("库存")},
        {QStringLiteral("采购单"), QStringLiteral("退货单"), QStringLiteral("领用单"), QStringLiteral("借用单"),
         QStringLiteral("归还单"), QStringLiteral("调拨单"), QStringLiteral("报损单")},
        {QStringLiteral("申请单"), QStringLiteral("报溢单")},
        {QStringLiteral("物品"), QStringLiteral("供应商"), QStringLiteral("人员")},
        {},
    };
    for (const QStringList& captions : cases) {
        Maintenance::clean(dm->db(), captions);
        EXPECT_EQ(counts(), expectedAfter(captions)) << captions.join(',').toStdString();
        // Fill again for the next case.
        for (const auto& g : kGroups)
            for (const QString& t : g.second)
                while (count(QStringLiteral("select * from %1").arg(t)) < before[t])
                    exec(QStringLiteral("insert into %1 default values").arg(t));
    }
}

TEST_F(Clean, StockLeavesDocumentsAndArticles) {
    Maintenance::clean(dm->db(), {QStringLiteral("库存")});
    EXPECT_EQ(count(QStringLiteral("select * from SStorage")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UWare")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UWList")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from UArticle")), 2);
    EXPECT_EQ(count(QStringLiteral("select * from UIn_CG")), 2);
    EXPECT_EQ(count(QStringLiteral("select * from UIn_CG_Bill")), 2);
}

TEST_F(Clean, ANewArticleNeverTakesTheIdOfAClearedOne) {
    const qlonglong last = scalar(QStringLiteral("select max(ID) from UArticle")).toLongLong();
    Maintenance::clean(dm->db(), {QStringLiteral("物品")});
    EXPECT_GT(addArticle(QStringLiteral("N001")), last);
}

TEST_F(Clean, AFailureAtAnyStatementLeavesEveryGroupAsItWas) {
    QStringList all;
    int statements = 0;
    for (const Maintenance::CleanGroup& g : Maintenance::cleanGroups()) {
        all << g.caption;
        statements += int(g.tables.size());
    }
    for (int k = 1; k <= statements; ++k) {
        dm->db().failAt(k);
        EXPECT_THROW(Maintenance::clean(dm->db(), all), DbError) << k;
        EXPECT_EQ(counts(), before) << k;
    }
    dm->db().failAt(0);
}

TEST_F(Clean, WindowAsksPerTickedGroupAndNoSkipsOnlyThatGroup) {
    TfrmClean w;
    ASSERT_EQ(w.boxes.size(), 13);
    box(w, QStringLiteral("申请单"))->setChecked(true);
    box(w, QStringLiteral("库存"))->setChecked(true);
    box(w, QStringLiteral("人员"))->setChecked(true);
    ui->answers << true << false << true;
    w.BitBtn1->click();

    const QStringList expected = {
        QStringLiteral("您正在清空 全部 申请单 数据，请谨慎操作！"), QStringLiteral("确认要清空吗？该清空将不可恢复！"),
        QStringLiteral("您正在清空 全部 库存 数据，请谨慎操作！"), QStringLiteral("确认要清空吗？该清空将不可恢复！"),
        QStringLiteral("您正在清空 全部 人员 数据，请谨慎操作！"), QStringLiteral("确认要清空吗？该清空将不可恢复！"),
        QStringLiteral("数据清空成功，请重新打开软件！")};
    EXPECT_EQ(ui->texts(), expected);
    EXPECT_EQ(ui->messages.at(1).caption, QStringLiteral("清空"));
    EXPECT_EQ(counts(), expectedAfter({QStringLiteral("申请单"), QStringLiteral("人员")}));
    EXPECT_EQ(ended, 1);
}

TEST_F(Clean, WindowWithNothingTickedStillReportsAndEnds) {
    TfrmClean w;
    w.BitBtn1->click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("数据清空成功，请重新打开软件！")});
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(ended, 1);
}

TEST_F(Clean, WindowFailureShowsTheErrorRollsBackAndKeepsTheProgram) {
    TfrmClean w;
    for (QCheckBox* b : w.boxes) {
        b->setChecked(true);
        ui->answers << true;
    }
    dm->db().failAt(12);
    w.BitBtn1->click();
    EXPECT_EQ(ui->messages.last().icon, MsgIcon::Error);
    EXPECT_FALSE(ui->texts().contains(QStringLiteral("数据清空成功，请重新打开软件！")));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(ended, 0);
}

} // namespace
