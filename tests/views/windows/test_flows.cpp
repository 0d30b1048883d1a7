// The flow figures and the flow report, the movement ledger window and the
// flow record of one article.
#include "ViewsFixture.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "platform/Money.h"
#include "platform/SheetReader.h"
#include "views/FlowFigures.h"
#include "views/windows/TfrmLDJL.h"
#include "views/windows/TfrmWList.h"
#include "views/windows/TfrmWQ_D.h"
#include "views/windows/TfrmWare_Q.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QStandardItemModel>

namespace {

using FlowFigures::Figures;

// Two storages and two articles. Nearly every line is for article a, so each figure in the tests
// below can be summed by hand from the lines in SetUp.
class Flows : public ViewsFixture {
protected:
    void SetUp() override {
        ViewsFixture::SetUp();
        s1 = storage("一号库");
        s2 = storage("二号库");
        a = article("A-001", "扳手");
        b = article("B-001", "钳子");
        const QVariantList in1 = {s("SID"), s1}, in2 = {s("SID"), s2};
        // Every kind of line of article a, inside and outside February, live and cancelled.
        line("USQ", s("SQ1"), "2024-02-05", a, 5, {});
        line("USQ", s("SQ2"), "2024-01-10", a, 7, {});
        line("USQ", s("SQ3"), "2024-02-06", a, 100, {}, false, true);
        line("UIn_CG", s("CG1"), "2024-02-10", a, 10, in1);
        line("UIn_CG", s("CG1"), "2024-02-10", b, 99, in1);  // another article on the same document
        line("UIn_CG", s("CG2"), "2024-02-11", a, 4, in2);
        line("UIn_CG", s("CG3"), "2024-02-12", a, 50, in1, true);  // cancelled document
        line("UOut_TH", s("TH1"), "2024-02-13", a, 1.5, in1);
        line("UOut_LY", s("LY1"), "2024-02-14", a, 2, in1);
        line("UOut_LY", s("LY2"), "2024-02-14", a, 3, in1, false, true);  // cancelled line
        line("UOut_LY", s("LY3"), "2024-03-01", a, 1, in1);
        line("UOut_JC", s("JC1"), "2024-02-15", a, 0.3, in1);
        line("UOut_JC", s("JC2"), "2024-02-15", a, 0.1, in1);
        line("UIn_GH", s("GH1"), "2024-02-16", a, 0.2, in1);
        line("UDB", s("DB1"), "2024-02-17", a, 3, {s("DBID"), s1, s("RKID"), s2});
        line("UOut_BS", s("BS1"), "2024-02-18", a, 1, in1);
        line("UIn_BY", s("BY1"), "2024-02-29", a, 2, in1);  // both ends of the period count
        line("UIn_BY", s("BY2"), "2024-02-01", a, 1, in1);
    }

    // The flag turns the period on; both dates count, as BY1 on 02-29 and BY2 on 02-01 show.
    FlowFigures::Period february() const { return {true, s("2024-02-01"), s("2024-02-29")}; }

    qlonglong s1 = 0, s2 = 0, a = 0, b = 0;
};

} // namespace

TEST_F(Flows, FiguresOfOneArticleAgainstHandComputedSums) {
    //                       申请  采购 退货 领用 借用 归还 调出 调入 报损 报溢
    const Figures s1Feb = {5, 10, 1.5, 2, 0.4, 0.2, 3, 0, 1, 3};
    // Storage 2 gets CG2's 4 and DB1's 3 through its RKID, counted as 调入.
    const Figures s2Feb = {5, 4, 0, 0, 0, 0, 0, 3, 0, 0};  // requests count in every storage
    // Without a period, SQ2 raises 申请 to 5+7=12 and LY3 raises 领用 to 2+1=3.
    const Figures s1All = {12, 10, 1.5, 3, 0.4, 0.2, 3, 0, 1, 3};
    const Figures bAll = {0, 99, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        FlowFigures::RowKey row;
        FlowFigures::Period period;
        Figures expected;
    };
    const std::vector<Case> cases = {
        {"storage 1, February", {a, s1}, february(), s1Feb},
        {"storage 2, February", {a, s2}, february(), s2Feb},
        {"storage 1, every date", {a, s1}, {}, s1All},
        {"the other article on a shared document", {b, s1}, {}, bAll},
        {"a storage without lines", {b, s2}, {}, Figures{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The one-row and the list form must give the same figures for each case.
        EXPECT_EQ(FlowFigures::perRow(dm->db(), c.row, c.period), c.expected);
        EXPECT_EQ(FlowFigures::figures(dm->db(), {c.row}, c.period)[0], c.expected);
    }
    // Many rows at once agree with one row at a time, also when the list is
    // long enough to read whole line tables instead of naming its articles.
    std::vector<FlowFigures::RowKey> many;
    // 500 IDs without lines come first, so a's two rows sit at indexes 500 and 501 and index 0
    // must be all zeros.
    for (qlonglong dummy = 1000; dummy < 1500; ++dummy) many.push_back({dummy, s1});
    many.push_back({a, s1});
    many.push_back({a, s2});
    for (const auto& period : {february(), FlowFigures::Period{}}) {
        const std::vector<Figures> got = FlowFigures::figures(dm->db(), many, period);
        EXPECT_EQ(got[0], Figures{});
        EXPECT_EQ(got[500], FlowFigures::perRow(dm->db(), {a, s1}, period));
        EXPECT_EQ(got[501], FlowFigures::perRow(dm->db(), {a, s2}, period));
    }
    // Index 4 is 借用 and index 2 is 退货 in the column order above. The result is text: 0.4 for
    // storage 1, and 0 for storage 2, which has no returns.
    EXPECT_EQ(FlowFigures::myRetCount(dm->db(), 4, a, s1, february()), s("0.4"));
    EXPECT_EQ(FlowFigures::myRetCount(dm->db(), 2, a, s2, february()), s("0"));
}

TEST_F(Flows, ReportWritesTheListedRowsWithTheirFiguresAndNoTotals) {
    // Article a gets stock in both storages, so the list has two rows of it for the report.
    stock(a, s1, 12.5);
    stock(a, s2, 7);
    TfrmWare_Q list;
    list.BitBtn1Click();
    list.grid()->sortBy(s("仓库名称"), Qt::DescendingOrder);  // the report keeps the list's order
    // The descending sort decides which storage comes first. The figures expected for row 2 are
    // chosen from this name.
    const QString firstStorage = list.grid()->text(0, s("仓库名称"));

    QString written;
    // The dialog is not shown: the runner gets it, checks its defaults (period unchecked,
    // 2024-02-07 to 2024-03-07), sets February and writes the report. BitBtn2Click returns the
    // file's path.
    ArticleTools::setModalRunner([&](QDialog* d) {
        auto* r = qobject_cast<TfrmWQ_D*>(d);
        EXPECT_NE(r, nullptr);
        if (!r) return 0;
        EXPECT_FALSE(r->CheckBox1->isChecked());
        EXPECT_EQ(r->DateTimePicker1->date(), QDate(2024, 2, 7));
        EXPECT_EQ(r->DateTimePicker2->date(), QDate(2024, 3, 7));
        r->CheckBox1->setChecked(true);
        r->DateTimePicker1->setDate(QDate(2024, 2, 1));
        r->DateTimePicker2->setDate(QDate(2024, 2, 29));
        written = r->BitBtn2Click();
        return 0;
    });
    session().CanExport = s("否");  // the report needs no right to export
    list.B1Click();
    ASSERT_FALSE(written.isEmpty());
    const Worksheet ws = SheetReader::readWorksheet(written);
    EXPECT_EQ(ws.text(0, 0), s("测试单位物品流动报表 2024-02-01 2024-02-29"));
    QStringList headers;
    // 11 fixed columns followed by the figure names make 21.
    for (int c = 0; c < 21; ++c) headers << ws.text(1, c);
    EXPECT_EQ(headers, (QStringList{s("序号"), s("仓库名称"), s("物品编码"), s("物品分类"), s("物品名称"), s("规格型号"),
                                    s("单位"), s("单价"), s("库存数量"), s("库存金额"), s("备注")} +
                        FlowFigures::names()));
    const Figures expected1 = firstStorage == s("一号库") ? Figures{5, 10, 1.5, 2, 0.4, 0.2, 3, 0, 1, 3}
                                                          : Figures{5, 4, 0, 0, 0, 0, 0, 3, 0, 0};
    EXPECT_EQ(ws.text(2, 0), s("1"));
    EXPECT_EQ(ws.text(2, 1), firstStorage);
    EXPECT_EQ(ws.text(2, 2), s("A-001"));
    // The figures start at column 11 and are formatted with Money::text.
    for (int f = 0; f < FlowFigures::Count; ++f) EXPECT_EQ(ws.text(2, 11 + f), Money::text(expected1[f])) << f;
    EXPECT_EQ(ws.text(3, 0), s("2"));
    EXPECT_EQ(ws.text(4, 0), QString()) << "no totals row: the request figure repeats per storage";
    EXPECT_EQ(ws.text(4, 11), QString());
}

TEST_F(Flows, LedgerWindowListsDeletesAndExports) {
    const QString aid = QString::number(a), sid = QString::number(s1);
    // Each stock change is recorded with mySaveUWList. The 库存数量 shown is the stock after each
    // event: 10, then 10-4=6, then 5 after the direct update.
    dm->SaveWare(aid, s("10"), sid);
    dm->mySaveUWList(s("采购入库"), s("2403070001"), sid, aid, s("10"), s("0"));
    dm->SaveWare(aid, s("-4"), sid);
    dm->mySaveUWList(s("领用出库"), s("2403070002"), sid, aid, s("0"), s("4"));
    dm->myESQL(s("update UWare set WCount = 5 where AID = ? and SID = ?"), {a, s1});
    dm->mySaveUWList(s("库存调整"), QString(), sid, aid, s("0"), s("1"));
    // A line of storage 2 must not appear in a window opened for storage 1.
    dm->mySaveUWList(s("采购入库"), s("2403070003"), QString::number(s2), aid, s("2"), s("0"));  // another storage

    TfrmWList w(nullptr, a, s1, s("一号库 A-001 扳手 库存流动记录"));
    w.myRef();
    QStringList rows;
    for (int r = 0; r < w.grid()->rowCount(); ++r)
        rows << w.grid()->text(r, s("操作事件")) + QLatin1Char(' ') + w.grid()->text(r, s("库存数量"));
    EXPECT_EQ(rows, (QStringList{s("采购入库 10"), s("领用出库 6"), s("库存调整 5")}));
    EXPECT_TRUE(w.grid()->isColumnHidden(w.grid()->fieldIndex(s("ID"))));

    // The export: caption as the sheet's title text, headers in row 1, numbers as text where they are codes.
    w.EXCELE1Click();
    // The export opens the file it wrote through ui; the test reads that single file back.
    ASSERT_EQ(ui->opened.size(), 1);
    const Worksheet ws = SheetReader::readWorksheet(ui->opened[0].toLocalFile());
    EXPECT_EQ(ws.text(0, 0), s("序号"));
    // The document number stays text in the sheet.
    EXPECT_EQ(ws.text(1, 4), s("2403070001"));
    EXPECT_EQ(ws.text(2, 7), s("6"));

    // Deleting: without the right nothing happens; No keeps the row; Yes deletes it and nothing else.
    w.grid()->setCurrentRow(1);
    ui->clear();
    session().CanDelete = s("否");
    w.D1Click();
    EXPECT_EQ(ui->messages.size(), 0);
    session().CanDelete = s("是");
    // With the right, a question is asked; with no answer queued the row stays.
    w.D1Click();
    EXPECT_EQ(w.grid()->rowCount(), 3);
    ui->answers.enqueue(true);
    w.D1Click();
    EXPECT_EQ(w.grid()->rowCount(), 2);
    // UWList goes from 4 rows to 3, and the stock is still 5: deleting a record does not change
    // UWare.
    EXPECT_EQ(count(s("select * from UWList")), 3);
    EXPECT_EQ(scalar(s("select WCount from UWare where AID = ? and SID = ?"), {a, s1}).toDouble(), 5);
}

TEST_F(Flows, FlowRecordListsLiveLinesOfEveryStorageNewestFirst) {
    // A requisition in storage 2 checks that the record covers every storage.
    line("UOut_LY", s("LY4"), "2024-02-20", a, 6, {s("SID"), s2});  // a requisition in the other storage
    exec(s("insert into UMerchant(MName) values('五金店')"));
    exec(s("update UIn_CG set MID = (select max(ID) from UMerchant) where theNum = 'CG1'"));
    // No merchant has ID 999, so the supplier column comes out empty.
    exec(s("update UIn_CG set MID = 999 where theNum = 'CG2'"));  // its supplier is gone
    exec(s("update UOut_LY set theLYPro = '张三'"));
    TfrmLDJL w(nullptr, QString::number(a), s("一号库"), s("12.5"));
    w.FormShow();
    // The header values: code, name, an empty standard, unit, price and the storage and count
    // passed in.
    EXPECT_EQ(w.values(), (QStringList{s("A-001"), s("扳手"), QString(), s("个"), s("2.5"), s("一号库"), s("12.5")}));
    auto column = [&w](int grid, const char* field) {
        QStringList out;
        DataGrid* g = w.grids()[grid];
        for (int r = 0; r < g->rowCount(); ++r) out << g->text(r, s(field));
        return out;
    };
    // Newest first, from both storages; CG3 (cancelled document) and article b's 99 on CG1 are
    // missing.
    EXPECT_EQ(column(0, "采购日期"), (QStringList{s("2024-02-11"), s("2024-02-10")}));
    EXPECT_EQ(column(0, "供应商"), (QStringList{QString(), s("五金店")}));
    EXPECT_EQ(column(0, "金额"), (QStringList{s("0"), s("0")}));
    EXPECT_EQ(column(1, "领用日期"), (QStringList{s("2024-03-01"), s("2024-02-20"), s("2024-02-14")}))
        << "both storages, the cancelled line missing";
    EXPECT_EQ(column(1, "领用人"), (QStringList{s("张三"), s("张三"), s("张三")}));
    EXPECT_EQ(column(2, "数量"), (QStringList{s("0.1"), s("0.3")})) << "same date: the later line first";
    EXPECT_EQ(column(3, "数量"), (QStringList{s("0.2")}));
    // GH1 is the only 归还 line and BS1 the only 报损 line.
    EXPECT_EQ(column(4, "数量"), (QStringList{s("1")}));
    EXPECT_EQ(column(5, "报溢日期"), (QStringList{s("2024-02-29"), s("2024-02-01")}));

    session().CanExport = s("否");  // the flow record needs no right to export
    w.BitBtn2Click();
    ASSERT_EQ(ui->opened.size(), 1);
    const Worksheet ws = SheetReader::readWorksheet(ui->opened[0].toLocalFile());
    // Row 0 is the title made from the unit name, row 2 holds the article's values, and row 3
    // starts the first section.
    EXPECT_EQ(ws.text(0, 0), s("测试单位物品流动记录表"));
    EXPECT_EQ(ws.text(2, 1), s("扳手"));
    EXPECT_EQ(ws.text(2, 6), s("12.5"));
    EXPECT_EQ(ws.text(3, 0), s("采购记录"));

    // Opened without an article: empty lists.
    TfrmLDJL empty(nullptr, QString(), QString(), QString());
    // With an empty article ID every grid must come out empty.
    empty.FormShow();
    for (DataGrid* g : empty.grids()) EXPECT_EQ(g->rowCount(), 0);
}
