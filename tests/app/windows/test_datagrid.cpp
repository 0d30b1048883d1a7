// The sortable read-only grid over a select.
#include "AppFixture.h"

#include <QToolTip>

#include <QSqlQuery>

#include "app/windows/DataGrid.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"

#include <QFont>
#include <QHeaderView>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>

#include <functional>

class DataGridTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        const struct { const char* num; const char* name; double price; } rows[] = {
            {"0003", "订书机", 12.5}, {"0001", "签字笔", 2}, {"0002", "a4纸", 0.3}, {"0004", "A3纸", 100},
        };
        for (const auto& r : rows) {
            exec(QStringLiteral("insert into UArticle(theNum, AName, APrice) values(?, ?, ?)"),
                 {QString::fromUtf8(r.num), QString::fromUtf8(r.name), r.price});
        }
        grid.resize(600, 300);
        grid.setQuery(QStringLiteral("select theNum as 物品编码, AName as 物品名称, APrice as 单价, ID from UArticle order by ID"));
    }
    QStringList column(const QString& field) {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r) out << grid.text(r, field);
        return out;
    }
    void clickTitle(const QString& field) {
        QHeaderView* h = grid.horizontalHeader();
        const int c = grid.fieldIndex(field);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
    }
    QVariant title(const QString& field, int role) {
        return grid.model()->headerData(grid.fieldIndex(field), Qt::Horizontal, role);
    }

    DataGrid grid;
};

TEST_F(DataGridTest, ShowsTheResultWithNumbersAsText) {
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.fieldName(0), QStringLiteral("物品编码"));
    EXPECT_EQ(grid.fieldIndex(QStringLiteral("id")), 3);
    EXPECT_EQ(grid.fieldIndex(QStringLiteral("nothing")), -1);
    EXPECT_EQ(column(QStringLiteral("单价")), (QStringList{"12.5", "2", "0.3", "100"}));
    EXPECT_EQ(grid.model()->index(2, 2).data().toString(), QStringLiteral("0.3"));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_FALSE(grid.value(9, 0).isValid());
    EXPECT_EQ(grid.text(0, QStringLiteral("nothing")), QString());
}

TEST_F(DataGridTest, TitleClicksSortAscendingThenToggle) {
    clickTitle(QStringLiteral("单价"));
    EXPECT_EQ(grid.sortText(), QStringLiteral("单价 ASC"));
    EXPECT_EQ(column(QStringLiteral("单价")), (QStringList{"0.3", "2", "12.5", "100"}));  // as numbers
    EXPECT_TRUE(title(QStringLiteral("单价"), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(title(QStringLiteral("单价"), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    clickTitle(QStringLiteral("单价"));
    EXPECT_EQ(grid.sortText(), QStringLiteral("单价 DESC"));
    EXPECT_EQ(column(QStringLiteral("单价")), (QStringList{"100", "12.5", "2", "0.3"}));
    EXPECT_EQ(title(QStringLiteral("单价"), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));

    // Another title sorts ascending and resets the first one.
    clickTitle(QStringLiteral("物品名称"));
    EXPECT_EQ(grid.sortText(), QStringLiteral("物品名称 ASC"));
    EXPECT_FALSE(title(QStringLiteral("单价"), Qt::FontRole).isValid());
    EXPECT_FALSE(title(QStringLiteral("单价"), Qt::ForegroundRole).isValid());
    // Text ignores ASCII case: "a4纸" and "A3纸" sort as a3 < a4.
    EXPECT_EQ(column(QStringLiteral("物品名称")).mid(0, 2), (QStringList{"A3纸", "a4纸"}));

    clickTitle(QStringLiteral("物品名称"));
    clickTitle(QStringLiteral("物品名称"));
    EXPECT_EQ(grid.sortText(), QStringLiteral("物品名称 ASC"));
}

TEST_F(DataGridTest, SortingTwiceReversesAndValuesFollowTheShownOrder) {
    grid.toggleSort(QStringLiteral("物品编码"));
    const QStringList up = column(QStringLiteral("物品编码"));
    EXPECT_EQ(up, (QStringList{"0001", "0002", "0003", "0004"}));
    grid.toggleSort(QStringLiteral("物品编码"));
    QStringList down = column(QStringLiteral("物品编码"));
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(down, up);
    EXPECT_EQ(grid.text(0, QStringLiteral("物品名称")), QStringLiteral("A3纸"));
    grid.clearSort();
    EXPECT_EQ(grid.sortText(), QString());
    EXPECT_EQ(grid.text(0, QStringLiteral("物品编码")), QStringLiteral("0003"));
}

TEST_F(DataGridTest, SortableOffIgnoresTitleClicks) {
    grid.setSortable(false);
    clickTitle(QStringLiteral("单价"));
    EXPECT_EQ(grid.sortText(), QString());
}

TEST_F(DataGridTest, AlternatingRowColours) {
    const QAbstractItemModel* m = grid.model();
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(191, 255, 223));
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), DataGrid::evenRowColor());
    // The even rows take the colour of tool tips (a light yellow in most themes).
    EXPECT_EQ(DataGrid::evenRowColor(), QToolTip::palette().color(QPalette::ToolTipBase));
    EXPECT_NE(DataGrid::evenRowColor(), DataGrid::oddRowColor());
    EXPECT_EQ(m->index(2, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(191, 255, 223));
    grid.setRowColors(false);
    EXPECT_FALSE(m->index(0, 0).data(Qt::BackgroundRole).isValid());
}

TEST_F(DataGridTest, EnterAndDoubleClickChooseTheRowOtherKeysDoNot) {
    QSignalSpy spy(&grid, &DataGrid::chosen);
    grid.setCurrentRow(2);
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_Enter);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);

    // A typed letter neither searches nor edits nor chooses.
    QTest::keyClick(&grid, Qt::Key_A);
    QTest::keyClick(&grid, Qt::Key_0);
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(spy.count(), 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.currentRow(), 3);

    grid.show();
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 1);
}

TEST_F(DataGridTest, EnterOnAnEmptyResultChoosesNothing) {
    grid.setQuery(QStringLiteral("select theNum as 物品编码 from UArticle where 1 = 0"));
    QSignalSpy spy(&grid, &DataGrid::chosen);
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(grid.currentRow(), -1);
}

TEST_F(DataGridTest, LayoutByFieldNameSurvivesANewQuery) {
    grid.setFieldHidden(QStringLiteral("ID"));
    grid.setFieldWidth(QStringLiteral("物品名称"), 177);
    grid.setQuery(QStringLiteral("select ID, AName as 物品名称 from UArticle where AName like ?"), {QStringLiteral("%纸%")});
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_EQ(grid.columnWidth(1), 177);
    grid.setFieldWidths({50, 60});
    EXPECT_EQ(grid.columnWidth(1), 60);
}

TEST_F(DataGridTest, NewQueryClearsTheSortReloadKeepsItAndTheRow) {
    grid.toggleSort(QStringLiteral("单价"));
    grid.toggleSort(QStringLiteral("单价"));
    grid.setCurrentRow(1);
    exec(QStringLiteral("insert into UArticle(theNum, AName, APrice) values('0005', '胶水', 50)"));
    grid.reload();
    EXPECT_EQ(grid.sortText(), QStringLiteral("单价 DESC"));
    EXPECT_EQ(column(QStringLiteral("单价")), (QStringList{"100", "50", "12.5", "2", "0.3"}));
    EXPECT_EQ(grid.currentRow(), 1);

    grid.setQuery(grid.statement(), grid.parameters());
    EXPECT_EQ(grid.sortText(), QString());
    EXPECT_FALSE(title(QStringLiteral("单价"), Qt::FontRole).isValid());
    EXPECT_EQ(grid.currentRow(), 0);
}

TEST_F(DataGridTest, LocateMakesTheRowCurrent) {
    EXPECT_TRUE(grid.locate(QStringLiteral("物品编码"), QStringLiteral("0004")));
    EXPECT_EQ(grid.currentText(QStringLiteral("物品名称")), QStringLiteral("A3纸"));
    EXPECT_FALSE(grid.locate(QStringLiteral("物品编码"), QStringLiteral("9999")));
    EXPECT_EQ(grid.currentRow(), 3);
}

TEST_F(DataGridTest, ARejectedStatementThrowsAndEmptiesTheGrid) {
    EXPECT_THROW(grid.setQuery(QStringLiteral("select nothing from nowhere")), DbError);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.statement(), QString());
    grid.reload();  // nothing to run again
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_F(DataGridTest, AQuoteInABoundValueIsJustText) {
    exec(QStringLiteral("insert into UArticle(theNum, AName) values('0009', ?)"), {QStringLiteral("O'Brien笔")});
    grid.setQuery(QStringLiteral("select AName from UArticle where AName like ?"), {QStringLiteral("%'%")});
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.text(0, 0), QStringLiteral("O'Brien笔"));
}

// The grid's title click sorts as the lists' ORDER BY ... COLLATE GBK does:
// Chinese by pinyin, ASCII letters without regard to case, numbers by value.
TEST_F(DataGridTest, TitleClickAgreesWithTheGbkOrderOfTheQuery) {
    exec(QStringLiteral("delete from UArticle"));
    const char* names[] = {"张三", "系统管理员", "财务部", "生产部", "abc", "ABD", "阿里", "", "王五", "李四"};
    for (const char* n : names) exec(QStringLiteral("insert into UArticle(AName) values(?)"), {QString::fromUtf8(n)});
    grid.setQuery(QStringLiteral("select AName as 物品名称, ID from UArticle order by ID"));
    grid.toggleSort(QStringLiteral("物品名称"));
    QStringList expected;
    QSqlQuery q = dm->db().query(QStringLiteral("select AName from UArticle order by %1, ID").arg(dialectOf(dm->db()).gbkOrder(QStringLiteral("AName"))));
    while (q.next()) expected << q.value(0).toString();
    EXPECT_EQ(column(QStringLiteral("物品名称")), expected);
    EXPECT_EQ(expected, (QStringList{"", "abc", "ABD", "阿里", "财务部", "李四", "生产部", "王五", "系统管理员", "张三"}));
}

// A large result shows its first screen at once and reads the rest only when
// something needs it, in the same order, so nothing is missed or shown twice.
TEST_F(DataGridTest, ALargeResultReadsTheRestWhenNeeded) {
    exec(QStringLiteral("delete from UArticle"));
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1200) "
                        "insert into UArticle(theNum, AName, APrice) select substr(cast(10000 + i as text), 2), '物品' || i, i from n"));
    const QString sql = QStringLiteral("select theNum as 物品编码, APrice as 单价, ID from UArticle order by theNum desc, ID");
    QStringList all;
    for (int i = 1200; i >= 1; --i) all << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));

    struct Case {
        const char* what;
        std::function<void(DataGrid&)> need;
    };
    const Case cases[] = {
        {"rowCount", [](DataGrid& g) { (void)g.rowCount(); }},
        {"a later row's value", [](DataGrid& g) { EXPECT_EQ(g.text(1100, QStringLiteral("物品编码")), QStringLiteral("0100")); }},
        {"making a later row current", [](DataGrid& g) { g.setCurrentRow(1199); EXPECT_EQ(g.currentRow(), 1199); }},
        {"locate", [](DataGrid& g) { EXPECT_TRUE(g.locate(QStringLiteral("物品编码"), QStringLiteral("0001"))); }},
        {"scrolling to the end", [](DataGrid& g) {
             g.show();
             g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
         }},
        {"the model's fetchMore (export)", [](DataGrid& g) {
             while (g.model()->canFetchMore(QModelIndex())) g.model()->fetchMore(QModelIndex());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataGrid g;
        g.resize(600, 300);
        g.setLargeQuery(sql);
        EXPECT_FALSE(g.isComplete());
        EXPECT_EQ(g.shownRowCount(), 500);
        EXPECT_EQ(g.text(0, QStringLiteral("物品编码")), QStringLiteral("1200"));
        c.need(g);
        EXPECT_TRUE(g.isComplete());
        ASSERT_EQ(g.shownRowCount(), 1200);
        QStringList shown;
        for (int r = 0; r < 1200; ++r) shown << g.text(r, QStringLiteral("物品编码"));
        EXPECT_EQ(shown, all);
    }

    // A title click sorts every row; a reload keeps the mode, the sort and the row.
    DataGrid g;
    g.setLargeQuery(sql);
    g.toggleSort(QStringLiteral("单价"));
    ASSERT_EQ(g.shownRowCount(), 1200);
    EXPECT_EQ(g.text(0, QStringLiteral("单价")), QStringLiteral("1"));
    EXPECT_EQ(g.text(1199, QStringLiteral("单价")), QStringLiteral("1200"));
    g.clearSort();
    g.setCurrentRow(700);
    g.reload();
    EXPECT_EQ(g.currentRow(), 700);
    EXPECT_EQ(g.currentText(QStringLiteral("物品编码")), all[700]);
    g.setLargeQuery(sql);
    EXPECT_EQ(g.shownRowCount(), 500);
    g.setCurrentRow(2);
    g.reload();
    EXPECT_FALSE(g.isComplete());
    EXPECT_EQ(g.currentRow(), 2);

    // A result no longer than the first screen is complete at once.
    g.setLargeQuery(QStringLiteral("select theNum from UArticle where ID < (select min(ID) + 500 from UArticle) order by ID"));
    EXPECT_TRUE(g.isComplete());
    EXPECT_EQ(g.shownRowCount(), 500);
}

// The rows of a long large result are read by position, a block of rows at a
// time. 1203 articles coded 0001..1203, priced (code + 1) / 2 (two codes a
// price), shown by code descending.
class LargeGridTest : public DataGridTest {
protected:
    void SetUp() override {
        DataGridTest::SetUp();
        fillArticles();
    }
    // Articles 0001 to 1203, priced (i + 1) / 2, in place of any others.
    void fillArticles() {
        exec(QStringLiteral("delete from UArticle"));
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1203) "
                            "insert into UArticle(theNum, AName, APrice) select substr(cast(10000 + i as text), 2), '物品' || i, (i + 1) / 2 from n"));
    }
    static QString code(int i) { return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')); }
    const QString byCodeDown = QStringLiteral("select theNum as 物品编码, APrice as 单价, ID from UArticle order by theNum desc");
    const QString byId = QStringLiteral("select theNum as 物品编码, APrice as 单价, ID from UArticle order by ID");
};

// Rows on either side of a block's edge, read in any order (a block is read
// afresh, or by reading on from where the last read stopped, skipping what
// lies between), hold their own values: nothing shifted, doubled or left out.
TEST_F(LargeGridTest, ValuesAtBlockBoundariesInAnyOrder) {
    struct Row {
        int row;
        const char* code;
    };
    struct Pass {
        const char* what;
        bool sortedFirst;  // sorted and back: no block is held
        std::vector<Row> rows;
    };
    const Pass passes[] = {
        {"far edges first", false, {{1202, "0001"}, {1000, "0203"}, {999, "0204"}, {500, "0703"}, {499, "0704"}, {0, "1203"}}},
        {"near edges first", false, {{499, "0704"}, {500, "0703"}, {999, "0204"}, {1000, "0203"}, {1201, "0002"}, {998, "0205"}}},
        {"a block skipped", true, {{0, "1203"}, {1000, "0203"}, {999, "0204"}, {501, "0702"}, {1202, "0001"}, {499, "0704"}}},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.what);
        DataGrid g;
        g.setLargeQuery(byCodeDown);
        ASSERT_EQ(g.rowCount(), 1203);
        if (p.sortedFirst) {
            g.toggleSort(QStringLiteral("单价"));
            g.clearSort();
        }
        for (const Row& r : p.rows)
            EXPECT_EQ(g.text(r.row, QStringLiteral("物品编码")), QString::fromLatin1(r.code)) << "row " << r.row;
        EXPECT_FALSE(g.value(1203, 0).isValid());
        // Read straight through (the export's way), every row is there once.
        QStringList shown;
        for (int r = 0; r < 1203; ++r) shown << g.text(r, QStringLiteral("物品编码"));
        QStringList all;
        for (int i = 1203; i >= 1; --i) all << code(i);
        EXPECT_EQ(shown, all);
    }
}

// A title click on a large result re-runs it ordered by that field (named by
// an alias or not); rows of the same price keep the result's order, and
// locate finds rows in the sorted order. A small result sorted in memory
// agrees row for row.
TEST_F(LargeGridTest, SortThenLocateAgreeWithTheSortInMemory) {
    struct Find {
        bool byPrice;  // else by code
        QVariant value;
        int row;  // -1: none
    };
    // Price ascending: codes 0002, 0001, 0004, 0003, ... 1202, 1201, 1203.
    const Find ascending[] = {
        {false, QStringLiteral("0100"), 98}, {false, QStringLiteral("0099"), 99}, {false, QStringLiteral("1203"), 1202},
        {true, 600, 1198},                   {true, QStringLiteral("3"), 4},      {false, QStringLiteral("9999"), -1},
    };
    // Price descending: 1203, 1202, 1201, 1200, 1199, ...
    const Find descending[] = {{false, QStringLiteral("1200"), 3}, {true, 1, 1201}, {false, QStringLiteral("0002"), 1201}};
    struct Pass {
        const char* what;
        bool large;
        const char* sql;
        const char* price;
    };
    const Pass passes[] = {
        {"large result", true, "select theNum as 物品编码, APrice as 单价, ID from UArticle order by theNum desc", "单价"},
        {"large result, no alias", true, "select theNum as 物品编码, APrice, ID from UArticle order by theNum desc", "APrice"},
        {"small result", false, "select theNum as 物品编码, APrice as 单价, ID from UArticle order by theNum desc", "单价"},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.what);
        const QString price = QString::fromUtf8(p.price);
        auto field = [&](const Find& f) { return f.byPrice ? price : QStringLiteral("物品编码"); };
        DataGrid g;
        if (p.large) g.setLargeQuery(QString::fromUtf8(p.sql));
        else g.setQuery(QString::fromUtf8(p.sql));
        g.toggleSort(price);
        EXPECT_EQ(g.sortText(), price + QStringLiteral(" ASC"));
        ASSERT_EQ(g.rowCount(), 1203);
        EXPECT_EQ((QStringList{g.text(0, 0), g.text(1, 0), g.text(2, 0), g.text(499, 0), g.text(500, 0), g.text(1202, 0)}),
                  (QStringList{"0002", "0001", "0004", "0499", "0502", "1203"}));
        for (const Find& f : ascending) {
            SCOPED_TRACE(f.value.toString().toStdString());
            EXPECT_EQ(g.locate(field(f), f.value), f.row >= 0);
            if (f.row >= 0) {
                EXPECT_EQ(g.currentRow(), f.row);
            }
        }
        g.toggleSort(price);
        EXPECT_EQ(g.sortText(), price + QStringLiteral(" DESC"));
        EXPECT_EQ((QStringList{g.text(0, 0), g.text(1, 0), g.text(1202, 0)}), (QStringList{"1203", "1202", "0001"}));
        for (const Find& f : descending) {
            SCOPED_TRACE(f.value.toString().toStdString());
            EXPECT_TRUE(g.locate(field(f), f.value));
            EXPECT_EQ(g.currentRow(), f.row);
        }
        g.clearSort();
        EXPECT_EQ(g.text(1202, 0), QStringLiteral("0001"));
        EXPECT_TRUE(g.locate(QStringLiteral("物品编码"), QStringLiteral("0001")));
        EXPECT_EQ(g.currentRow(), 1202);
    }
}

// A reload after rows were deleted keeps the current row by its place (the
// last row when the result got shorter), sorted or not.
TEST_F(LargeGridTest, ReloadKeepsTheCurrentRow) {
    struct Case {
        const char* what;
        bool sorted;
        int row;
        const char* deleteWhere;
        int rowAfter;
        const char* codeAfter;
    };
    const Case cases[] = {
        {"two rows before it", false, 1100, "theNum in ('0001', '0002')", 1100, "1103"},
        {"rows after it", false, 700, "theNum > '1000'", 700, "0701"},
        {"the end, shorter", false, 1202, "theNum > '1195'", 1194, "1195"},
        // By price descending: 1203, 1201, 1202, 1199, 1200, ...: row 1100
        // holds code 0104; without 1203 and 1202 it holds 0102.
        {"sorted, two rows before it", true, 1100, "theNum in ('1203', '1202')", 1100, "0102"},
        {"first screen", false, 2, "theNum = '0001'", 2, "0004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillArticles();
        DataGrid g;
        g.setLargeQuery(byId);
        if (c.sorted) {
            g.sortBy(QStringLiteral("单价"), Qt::DescendingOrder);
            EXPECT_EQ(g.text(1100, 0), QStringLiteral("0104"));
        }
        g.setCurrentRow(c.row);
        exec(QStringLiteral("delete from UArticle where ") + QString::fromLatin1(c.deleteWhere));
        g.reload();
        EXPECT_EQ(g.sortText(), c.sorted ? QStringLiteral("单价 DESC") : QString());
        EXPECT_EQ(g.currentRow(), c.rowAfter);
        EXPECT_EQ(g.currentText(QStringLiteral("物品编码")), QString::fromLatin1(c.codeAfter));
    }
}

// Rows deleted between two reads of a large result: the grid notices that
// the result moved (the row before a new block is no longer the one it
// shows, or a block ends early), reads it anew, and then shows every
// remaining row once: none left out at the seam, none deleted still shown.
TEST_F(LargeGridTest, AResultThatShrinksBetweenReadsIsReadAnew) {
    struct Case {
        const char* what;
        bool completeFirst;  // the grid knew every row before the delete
        int from, to;        // codes deleted
        int readRow;         // the row read after the delete
    };
    const Case cases[] = {
        {"within the first screen, then the next block", false, 11, 20, 500},
        {"within a block, then the block after it", true, 600, 650, 1000},
        {"the end, then a late row", true, 1101, 1203, 1150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillArticles();
        DataGrid g;
        g.setLargeQuery(byId);
        if (c.completeFirst) {
            ASSERT_EQ(g.rowCount(), 1203);
            for (int r = 0; r < 1000; r += 100) (void)g.text(r, 0);  // blocks 0 and 1 held
        }
        exec(QStringLiteral("delete from UArticle where theNum between ? and ?"), {code(c.from), code(c.to)});
        (void)g.text(c.readRow, 0);
        QCoreApplication::processEvents();  // the grid reads the result anew
        QStringList expected;
        for (int i = 1; i <= 1203; ++i)
            if (i < c.from || i > c.to) expected << code(i);
        ASSERT_EQ(g.rowCount(), static_cast<int>(expected.size()));
        QStringList shown;
        for (int r = 0; r < g.rowCount(); ++r) shown << g.text(r, QStringLiteral("物品编码"));
        EXPECT_EQ(shown, expected);
    }
}
