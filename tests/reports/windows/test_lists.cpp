// The item lists and the statistics: every member's statements, the loan list
// and the requisition statistics end to end, the return shortcut.

#include "AppFixture.h"
#include "ReportData.h"

#include "app/windows/DataGrid.h"
#include "app/PrintHook.h"
#include "app/Session.h"
#include "documents/windows/DocumentWindows.h"
#include "documents/windows/EntryWindow.h"
#include "app/windows/WindowRegistry.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/PartyQueries.h"
#include "reports/ItemLists.h"
#include "reports/windows/ReportWindows.h"
#include "reports/Statistics.h"
#include "reports/windows/TfrmItemList.h"
#include "reports/windows/TfrmStatistics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

QStringList labelTexts(const ReportFrame& w) {
    QStringList t;
    for (QLabel* l : w.labels()) t << l->text();
    return t;
}

QStringList column(const DataGrid* g, const QString& field) {
    QStringList t;
    for (int r = 0; r < g->rowCount(); ++r) t << g->text(r, field);
    return t;
}

} // namespace

class ReportLists : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        registerReportWindows();
        ReportData data{dm->db()};
        pen = addArticle(QStringLiteral("B001"), QStringLiteral("签字笔"));
        exec(QStringLiteral("UPDATE UArticle SET thePY = 'QZB', APrice = 2 WHERE ID = ?"), {pen});
        ruler = addArticle(QStringLiteral("B002"), QStringLiteral("直尺"));
        exec(QStringLiteral("UPDATE UArticle SET thePY = 'ZC', APrice = 3 WHERE ID = ?"), {ruler});
        exec(QStringLiteral("INSERT INTO SPerson(DName, PName) VALUES('行政部', '张三'), ('行政部', '李四')"));
        const QVariantMap zhang{{"SName", QStringLiteral("物品仓库")}, {"theLYPro", QStringLiteral("张三")},
                                {"DName", QStringLiteral("行政部")}};
        // Loans on 2024-03-07: overdue when more than theGH days lie between.
        data.header("UOut_JC", "J1", "2024-02-20", 0, zhang);
        data.line("UOut_JC", "J1", pen, 2, 1.5, 0, {{"theGH", 7}, {"SID", 1}});                       // 16 days: overdue
        data.line("UOut_JC", "J1", ruler, 1, 3, 0, {{"theGH", 7}, {"GHCount", 1}, {"SID", 1}});       // returned
        data.line("UOut_JC", "J1", ruler, 3, 3, 0, {{"theGH", 30}, {"GHCount", 1}, {"SID", 1}});      // partly returned
        data.header("UOut_JC", "J2", "2024-02-29", 0, zhang);
        data.line("UOut_JC", "J2", pen, 1, 1.5, 0, {{"theGH", 7}, {"SID", 1}});                       // exactly 7: not overdue
        data.header("UOut_JC", "J3", "2024-02-28", 0, zhang);
        data.line("UOut_JC", "J3", pen, 0.3, 1.5, 0, {{"theGH", 7}, {"SID", 1}});                     // 8 days: overdue
        data.header("UOut_JC", "J4", "2024-01-01", 1, zhang);                                       // cancelled
        data.line("UOut_JC", "J4", pen, 5, 1, 0, {{"theGH", 7}, {"SID", 1}});
        // Requisitions: two lines of one article at different line prices.
        data.header("UOut_LY", "L1", "2024-03-01", 0, zhang);
        data.line("UOut_LY", "L1", pen, 2, 1, 0, {{"SID", 1}});
        data.line("UOut_LY", "L1", pen, 1, 5, 0, {{"SID", 1}});
        data.line("UOut_LY", "L1", ruler, 4, 3, 0, {{"SID", 1}, {"GHCount", 4}});
        data.header("UOut_LY", "L2", "2024-03-02", 0, {{"SName", QStringLiteral("物品仓库")}});  // no recipient
        data.line("UOut_LY", "L2", ruler, 1, 3, 0, {{"SID", 1}});
    }
    qlonglong pen = 0, ruler = 0;
};

// Every member's list and totals run with every filter ticked, in every state,
// and the totals count what the list shows.
TEST_F(ReportLists, EveryMemberRunsWithEveryFilter) {
    const QDate today = QDate(2024, 3, 7);
    for (const ItemLists::Member& m : ItemLists::members()) {
        for (bool all : {false, true}) {
            std::vector<ReportFilters::Value> values;
            for (const ReportFilters::Spec& s : m.filters) {
                ReportFilters::Value v;
                v.on = all;
                v.from = QDate(2024, 1, 1);
                v.to = today;
                v.text = s.kind == ReportFilters::Kind::Equal ? QStringLiteral("O'Neil") : QStringLiteral("%");
                values.push_back(v);
            }
            for (auto st : {ItemLists::Status::All, ItemLists::Status::Unreturned, ItemLists::Status::Returned,
                            ItemLists::Status::Overdue}) {
                const auto list = ItemLists::listStatement(m, values, st, today);
                const auto sums = ItemLists::totalsStatement(m, values, st, today);
                int rows = 0;
                EXPECT_NO_THROW({
                    QSqlQuery q = dm->db().query(list.sql, list.params);
                    while (q.next()) ++rows;
                }) << m.className.toStdString() << " " << list.sql.toStdString();
                EXPECT_NO_THROW(dm->db().query(sums.sql, sums.params)) << m.className.toStdString();
                if (all) {
                    EXPECT_EQ(rows, 0) << m.className.toStdString();
                }
            }
        }
    }
    for (const Statistics::Member& m : Statistics::members()) {
        std::vector<ReportFilters::Value> values(m.filters.size());
        for (ReportFilters::Value& v : values) {
            v.on = true;
            v.from = QDate(2024, 1, 1);
            v.to = today;
            v.text = QStringLiteral("O'Neil");
        }
        for (auto st : {Statistics::Status::All, Statistics::Status::Unreturned, Statistics::Status::Returned}) {
            const auto list = Statistics::listStatement(m, values, st);
            const auto sums = Statistics::totalsStatement(m, values, st);
            EXPECT_NO_THROW(dm->db().query(list.sql, list.params)) << m.className.toStdString();
            EXPECT_NO_THROW(dm->db().query(sums.sql, sums.params)) << m.className.toStdString();
        }
    }
}

// The totals leave out the joins to master rows nothing names; they still
// count and sum exactly the lines the list shows, with or without a filter
// on the article, also when an article's master row is gone. The first
// screen's cheap statement shows the list's first rows.
TEST_F(ReportLists, TotalsAndFirstRowsAgreeWithTheList) {
    exec(QStringLiteral("DELETE FROM UArticle WHERE ID = ?"), {ruler});
    const QDate today = QDate(2024, 3, 7);
    // Sums of the list's columns that the totals name, and the count.
    auto compare = [&](const QString& what, const QString& listSql, const QString& sumsSql, const QVariantList& params,
                       const QString& countAlias) {
        SCOPED_TRACE(what.toStdString());
        QSqlQuery sums = dm->db().query(sumsSql, params);
        ASSERT_TRUE(sums.next());
        QSqlQuery list = dm->db().query(listSql, params);
        QHash<QString, double> summed;
        int rows = 0;
        while (list.next()) {
            ++rows;
            for (int c = 0; c < list.record().count(); ++c) summed[list.record().fieldName(c)] += list.value(c).toDouble();
        }
        if (!countAlias.isEmpty()) {
            EXPECT_EQ(sums.value(countAlias).toInt(), rows);
        }
        for (int c = 0; c < sums.record().count(); ++c) {
            const QString f = sums.record().fieldName(c);
            if (f != countAlias && summed.contains(f)) {
                EXPECT_NEAR(sums.value(c).toDouble(), summed.value(f), 1e-6) << f.toStdString();
            }
        }
    };
    for (const ItemLists::Member& m : ItemLists::members()) {
        for (bool byName : {false, true}) {
            std::vector<ReportFilters::Value> values(m.filters.size());
            for (size_t i = 0; i < m.filters.size(); ++i)
                if (byName && m.filters[i].kind == ReportFilters::Kind::Name) {
                    values[i].on = true;
                    values[i].text = QStringLiteral("笔");
                }
            const auto list = ItemLists::listStatement(m, values, ItemLists::Status::All, today);
            const auto sums = ItemLists::totalsStatement(m, values, ItemLists::Status::All, today);
            compare(m.className, list.sql, sums.sql, list.params, ItemLists::kRecordCount);
            // The first rows found the cheap way are the list's first rows.
            for (int n : {1, 2, 3}) {
                const auto first = ItemLists::firstRowsStatement(m, values, ItemLists::Status::All, today, n);
                QSqlQuery a = dm->db().query(list.sql, list.params), b = dm->db().query(first.sql, first.params);
                int shown = 0;
                while (b.next()) {
                    ASSERT_TRUE(a.next()) << m.className.toStdString();
                    for (int c = 0; c < a.record().count(); ++c) EXPECT_EQ(a.value(c), b.value(c)) << m.className.toStdString();
                    ++shown;
                }
                EXPECT_EQ(shown, std::min(n, static_cast<int>(dm->db().count(list.sql, list.params)))) << m.className.toStdString();
            }
        }
    }
    for (const Statistics::Member& m : Statistics::members()) {
        const std::vector<ReportFilters::Value> values(m.filters.size());
        const auto list = Statistics::listStatement(m, values, Statistics::Status::All);
        const auto sums = Statistics::totalsStatement(m, values, Statistics::Status::All);
        compare(m.className, list.sql, sums.sql, list.params, QString());
    }
    // The loan list still shows the line of the article that is gone.
    const auto& jc = *ItemLists::member(QStringLiteral("TfrmYLB_JC"));
    const auto sums = ItemLists::totalsStatement(jc, std::vector<ReportFilters::Value>(jc.filters.size()),
                                                 ItemLists::Status::All, today);
    QSqlQuery q = dm->db().query(sums.sql, sums.params);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(ItemLists::kRecordCount).toInt(), 5);
}

TEST_F(ReportLists, LoanListStatesAndTotals) {
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TfrmYLB_JC"), nullptr, QStringLiteral("超出归还天数")));
    auto* list = qobject_cast<TfrmItemList*>(w.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("借用物品一览表"));
    // The reminder's option runs the query at once.
    EXPECT_TRUE(list->radio(3)->isChecked());
    EXPECT_EQ(column(list->grid(), QStringLiteral("编号")), (QStringList{"J1", "J3"}));
    EXPECT_EQ(labelTexts(*list), (QStringList{"借用记录：2", "借用数量：2.3", "金额：3.45", "归还数量：0", "未还数量：2.3"}));
    for (const char* key : {"AID", "SID", "ID"}) EXPECT_TRUE(list->grid()->isFieldHidden(QString::fromLatin1(key)));

    struct Case {
        int radio;
        QStringList lines;  // 编号 and 借用数量
        QString record;
    };
    const Case cases[] = {
        {0, {"J1 2", "J1 3", "J2 1", "J3 0.3"}, "借用记录：4"},
        {1, {"J1 1"}, "借用记录：1"},
        {2, {"J1 2", "J1 1", "J1 3", "J2 1", "J3 0.3"}, "借用记录：5"},
    };
    for (const Case& c : cases) {
        list->radio(c.radio)->click();
        QStringList lines;
        for (int r = 0; r < list->grid()->rowCount(); ++r)
            lines << list->grid()->text(r, QStringLiteral("编号")) + " " + list->grid()->text(r, QStringLiteral("借用数量"));
        lines.sort();
        QStringList expected = c.lines;
        expected.sort();
        EXPECT_EQ(lines, expected) << c.radio;
        EXPECT_EQ(list->labels().at(0)->text(), c.record);
    }

    // Pinyin initials find the article; the totals count the same rows.
    FilterPanel* f = list->filters();
    const int name = f->indexOf(QStringLiteral("物品名称"));
    auto* edit = qobject_cast<QLineEdit*>(f->control(name));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("qzb"));
    emit edit->textEdited(edit->text());
    EXPECT_TRUE(f->checkBox(name)->isChecked());
    list->requery();
    EXPECT_EQ(list->grid()->rowCount(), 3);
    EXPECT_EQ(labelTexts(*list), (QStringList{"借用记录：3", "借用数量：3.3", "金额：4.95", "归还数量：0", "未还数量：3.3"}));

    // Nothing found: zeros everywhere; a quote is an ordinary character.
    edit->setText(QStringLiteral("O'Neil"));
    list->requery();
    EXPECT_EQ(list->grid()->rowCount(), 0);
    EXPECT_EQ(labelTexts(*list), (QStringList{"借用记录：0", "借用数量：0", "金额：0", "归还数量：0", "未还数量：0"}));
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST_F(ReportLists, RequisitionStatisticsEndToEnd) {
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TfrmTJ_LY"), nullptr));
    auto* stats = qobject_cast<TfrmStatistics*>(w.get());
    ASSERT_NE(stats, nullptr);
    // Opens on 未还: the fully returned line is left out.
    EXPECT_TRUE(stats->radio(0)->isChecked());
    stats->queryButton()->click();
    // Two lines of one article at different line prices: one row at the article's price.
    ASSERT_EQ(stats->grid()->rowCount(), 2);
    EXPECT_EQ(column(stats->grid(), QStringLiteral("物品名称")), (QStringList{"直尺", "签字笔"}));
    EXPECT_EQ(column(stats->grid(), QStringLiteral("数量")), (QStringList{"1", "3"}));
    EXPECT_EQ(column(stats->grid(), QStringLiteral("金额")), (QStringList{"3", "6"}));
    EXPECT_EQ(labelTexts(*stats), (QStringList{"数量：4", "金额：9", "归还数量：0"}));
    // "全部" computes at once.
    stats->radio(2)->click();
    EXPECT_EQ(stats->grid()->rowCount(), 3);
    EXPECT_EQ(labelTexts(*stats), (QStringList{"数量：8", "金额：21", "归还数量：4"}));

    // The viewers: a requisition without recipient must not empty the persons' list.
    int shown = -1;
    QString caption;
    ArticleTools::setModalRunner([&](QDialog* d) {
        auto* v = qobject_cast<TfrmViewer*>(d);
        v->FormShow();
        shown = v->grid()->rowCount();
        caption = d->windowTitle();
        return 0;
    });
    stats->P1Click();
    EXPECT_EQ(caption, QStringLiteral("未领用人员"));
    EXPECT_EQ(shown, 1);  // 李四
    stats->A1Click();
    EXPECT_EQ(caption, QStringLiteral("未领用物品"));
    EXPECT_EQ(shown, 0);
    // Within a period before every requisition: everyone and everything.
    FilterPanel* f = stats->filters();
    f->dateFrom()->setDate(QDate(2024, 1, 1));
    f->dateTo()->setDate(QDate(2024, 1, 31));
    EXPECT_TRUE(f->checkBox(0)->isChecked());
    stats->P1Click();
    EXPECT_EQ(shown, 2);
    stats->A1Click();
    EXPECT_EQ(shown, 2);
    ArticleTools::setModalRunner(nullptr);
}

// A stand-in for the return window: it records what it was given and, when
// "saved", books the return and asks the list to query again.
class ReturnStandIn : public QDialog {
public:
    explicit ReturnStandIn(const QVariantMap& o) : option(o) {}
    QVariantMap option;
};

// The lists of what is issued or lent open with "全部" chosen (what they
// show before any choice), and their dates say whether they apply: greyed
// with a tooltip while "…日期" is not ticked, the tooltip changing with the box.
TEST_F(ReportLists, ListsOpenWithTheirStatusChosenAndTheDateStateShown) {
    struct Case { const char* cls; const char* date; };
    const Case cases[] = {{"TfrmYLB_LY", "领用日期"}, {"TfrmYLB_JC", "借用日期"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        std::unique_ptr<QWidget> w(WindowRegistry::create(QString::fromLatin1(c.cls), nullptr));
        auto* list = qobject_cast<TfrmItemList*>(w.get());
        ASSERT_TRUE(list);
        QStringList checked;
        for (int i = 0; list->radio(i); ++i)
            if (list->radio(i)->isChecked()) checked << list->radio(i)->text();
        EXPECT_EQ(checked, QStringList{QStringLiteral("全部")});
        auto* from = list->findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"));
        auto* to = list->findChild<QDateEdit*>(QStringLiteral("DateTimePicker2"));
        auto* box = list->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        ASSERT_TRUE(from && to && box);
        ASSERT_EQ(box->text(), QString::fromUtf8(c.date));
        EXPECT_FALSE(box->isChecked());
        const QString off = QStringLiteral("未勾选“%1”：不按日期筛选（改动日期即自动勾选）").arg(QString::fromUtf8(c.date));
        EXPECT_EQ(from->toolTip(), off);
        EXPECT_EQ(to->toolTip(), off);
        const QColor grey = from->palette().color(QPalette::Text);
        from->setDate(from->date().addDays(-1));   // changing a date ticks the box
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(from->toolTip(), QStringLiteral("按%1筛选").arg(QString::fromUtf8(c.date)));
        EXPECT_NE(from->palette().color(QPalette::Text), grey);
        box->setChecked(false);
        EXPECT_EQ(to->toolTip(), off);
    }
}

TEST_F(ReportLists, ReturnShortcutOpensTheReturnWindow) {
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TfrmYLB_JC"), nullptr));
    auto* list = qobject_cast<TfrmItemList*>(w.get());
    list->radio(0)->click();  // 未还
    ASSERT_TRUE(list->grid()->locate(QStringLiteral("借用数量"), 2.0));
    const QString lineId = list->grid()->currentText(QStringLiteral("ID"));

    // Without the return window: nothing happens.
    list->G1Click();
    EXPECT_TRUE(ui->messages.isEmpty());

    QVariantMap given;
    int opened = 0;
    WindowRegistry::add(QStringLiteral("TfrmIn_GH"), WindowKind::Modal, [&](QWidget* parent, const QVariant& o) {
        ++opened;
        auto* d = new ReturnStandIn(o.toMap());
        d->setParent(parent, Qt::Dialog);
        return d;
    });
    ArticleTools::setModalRunner([&](QDialog* d) {
        given = static_cast<ReturnStandIn*>(d)->option;
        const QStringList line = given.value(QStringLiteral("Line")).toStringList();
        exec(QStringLiteral("UPDATE UOut_JC_Bill SET GHCount = theCount WHERE ID = ?"), {line.value(13)});
        QMetaObject::invokeMethod(WindowRegistry::latest(QStringLiteral("TfrmYLB_JC")), "requery");
        return 1;
    });
    list->G1Click();
    ArticleTools::setModalRunner(nullptr);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(given.value(QStringLiteral("OpenedFrom")).toString(), QStringLiteral("YLB_JC"));
    EXPECT_EQ(given.value(QStringLiteral("Person")).toString(), QStringLiteral("张三"));
    const QStringList line = given.value(QStringLiteral("Line")).toStringList();
    EXPECT_EQ(line, (QStringList{"", "B001", "签字笔", "", "个", "1.5", "2", "3", "", QString::number(pen), "2", "1",
                                 "UOut_JC_Bill", lineId}));
    // The list ran its query again: the returned line is gone from 未还.
    EXPECT_FALSE(list->grid()->locate(QStringLiteral("ID"), lineId.toLongLong()));
    EXPECT_EQ(list->labels().at(0)->text(), QStringLiteral("借用记录：3"));

    // A partly returned line opens nothing.
    ASSERT_TRUE(list->grid()->locate(QStringLiteral("借用数量"), 3.0));
    list->G1Click();
    EXPECT_EQ(opened, 1);
}

// The shortcut with the real return window: it opens pre-filled, its save
// books the return and the list queries again.
TEST_F(ReportLists, ReturnShortcutBooksTheReturnThroughTheReturnWindow) {
    registerDocumentWindows();
    session().DefHandler = QStringLiteral("李四");
    session().DefStorageID = QStringLiteral("1");
    dm->SaveWare(QString::number(pen), QStringLiteral("10"), QStringLiteral("1"));
    QStringList printed;
    PrintHook::install([&](const QString& table, const QString& number) { printed << table + ":" + number; });

    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TfrmYLB_JC"), nullptr));
    auto* list = qobject_cast<TfrmItemList*>(w.get());
    list->radio(0)->click();  // 未还
    ASSERT_EQ(list->labels().at(0)->text(), QStringLiteral("借用记录：4"));
    ASSERT_TRUE(list->grid()->locate(QStringLiteral("借用数量"), 0.3));
    const QString lineId = list->grid()->currentText(QStringLiteral("ID"));

    QString person, quantity;
    ArticleTools::setModalRunner([&](QDialog* d) {
        auto* entry = qobject_cast<EntryWindow*>(d);
        if (!entry) return 0;
        person = entry->controlText(QStringLiteral("Edit2"));
        quantity = entry->lineCell(1, 6);
        entry->BitBtn1->click();
        return d->result();
    });
    list->G1Click();
    ArticleTools::setModalRunner(nullptr);
    PrintHook::install({});

    EXPECT_EQ(person, QStringLiteral("张三"));
    EXPECT_EQ(quantity, QStringLiteral("0.3"));
    EXPECT_EQ(ui->lastText(), QStringLiteral("归还入库单 保存成功！单号：2403070001"));
    EXPECT_EQ(printed.size(), 1);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT GHCount FROM UOut_JC_Bill WHERE ID = ?"), {lineId}).toDouble(), 0.3);
    // The list ran its query again: the settled line is no longer unreturned.
    EXPECT_EQ(list->labels().at(0)->text(), QStringLiteral("借用记录：3"));
    EXPECT_FALSE(list->grid()->locate(QStringLiteral("ID"), lineId.toLongLong()));
}
