// The import windows over workbooks written by other programs: what they
// insert, what they leave alone, and bad files that change nothing.
#include "AppFixture.h"

#include "app/StockLedgerCheck.h"
#include "app/Session.h"
#include "exchange/windows/ImportWindows.h"
#include "exchange/SheetImport.h"
#include "platform/Workbook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
QString fixture(const char* name) {
    return QStringLiteral(KELVORA_SOURCE_DIR "/tests/exchange/fixtures/") + QString::fromUtf8(name);
}

class Import : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // Records that exist before the import and must stay as they are.
        const qlonglong a = addArticle(s("E001"), s("原有物品"));
        exec(s("update UArticle set theDate='2024-01-01', APrice=5 where ID=?"), {a});
        exec(s("insert into SPerson(theNum, DName, PName, thePY) values('P009', '财务部', '原有人员', 'YYRY')"));
        exec(s("insert into UMerchant(MName, MPhone, MProson, thePY) values('老供应商', '999', '老联系人', 'LGYS')"));
    }

    // Opens a window of the kind and reads the file through "打开".
    template <typename W>
    std::unique_ptr<W> openWith(const QString& file) {
        auto w = std::make_unique<W>();
        ui->files.enqueue(file);
        w->template findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        return w;
    }
    static QPushButton* importButton(QWidget* w) { return w->findChild<QPushButton*>(QStringLiteral("BitBtn1")); }

    // Everything an import may touch.
    QString snapshot() {
        QStringList parts;
        for (const char* t : {"UArticle", "UAType", "SPlace", "SPerson", "SDepartment", "UMerchant", "UWare", "UWList"})
            parts << QString::number(scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toInt());
        parts << rowsText(s("select AName, thePY, APrice from UArticle order by ID"), {}, s(","), s(";"));
        parts << rowsText(s("select PName, DName from SPerson order by ID"), {}, s(","), s(";"));
        parts << rowsText(s("select MName, MPhone, MProson from UMerchant order by ID"), {}, s(","), s(";"));
        return parts.join(QLatin1Char('|'));
    }
    double stock(const QString& code) {
        return scalar(s("select WCount from UWare join UArticle on UArticle.ID=UWare.AID where theNum=? and SID=1"), {code}).toDouble();
    }
};
} // namespace

TEST_F(Import, ArticlesWithOpeningStock) {
    auto w = openWith<TfrmIn_A>(fixture("articles.xlsx"));
    EXPECT_EQ(w->windowTitle(), s("物品导入"));
    EXPECT_EQ(w->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), s("EXCEL数据  共有 7 条数据"));
    EXPECT_EQ(w->findChild<QTableView*>(QStringLiteral("DBGrid1"))->model()->rowCount(), 7);
    ASSERT_TRUE(importButton(w.get())->isEnabled());

    // Stock to be saved, but no storage chosen.
    auto* check = w->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    auto* storage = w->findChild<QComboBox*>(QStringLiteral("DBLookupComboBox2"));
    check->setChecked(true);
    const QString before = snapshot();
    importButton(w.get())->click();
    EXPECT_EQ(ui->lastText(), s("请选择 仓库名称！"));
    EXPECT_EQ(snapshot(), before);

    // Choosing a storage ticks the box.
    check->setChecked(false);
    storage->setCurrentIndex(0);
    emit storage->activated(0);
    EXPECT_TRUE(check->isChecked());
    importButton(w.get())->click();
    EXPECT_EQ(ui->lastText(), s("成功导入物品数据 4 条，记入库存 6 条！"));
    EXPECT_EQ(w->result(), QDialog::Accepted);

    // ")" and "?" leave the name; the pinyin comes from the name as read.
    EXPECT_EQ(rowsText(s("select AName, thePY, AType, PName, AStandard, AUnit, APrice from UArticle where theNum='0012'")),
              s("扳手(大|BSD|工具|A-01|10寸|把|12.5"));
    EXPECT_EQ(scalar(s("select AName||'|'||thePY from UArticle where theNum='12'")).toString(), s("螺丝刀|LSD"));
    EXPECT_EQ(scalar(s("select count(*) from UArticle where theNum='0007' and AName='订书机'")).toInt(), 1);
    // A row without a code gets the next article number of the login date.
    EXPECT_EQ(scalar(s("select theNum from UArticle where AName='签字笔'")).toString(), s("2403070003"));
    EXPECT_EQ(scalar(s("select count(*) from UArticle where theDate='2024-03-07' and FJCount=0 and YJMin=9 and YJMax=99 "
                       "and theYJ='否' and APrice>=0")).toInt(), 4);
    // The existing article is not changed; rows without a name are no articles.
    EXPECT_EQ(rowsText(s("select AName, APrice from UArticle where theNum='E001'")), s("原有物品|5"));
    EXPECT_EQ(count(s("select * from UArticle where theNum='X1'")), 0);
    // Types and places are created once.
    EXPECT_EQ(rowsText(s("select theName from UAType order by ID")), s("工具,耗材,办公"));
    EXPECT_EQ(rowsText(s("select PName from SPlace order by ID")), s("A-01,B-02"));
    // The stock: a repeated code adds both quantities; existing articles get their stock too.
    EXPECT_EQ(stock(s("0012")), 5);
    EXPECT_EQ(stock(s("12")), 0);
    EXPECT_EQ(stock(s("2403070003")), 10);
    EXPECT_EQ(stock(s("E001")), 4);
    EXPECT_EQ(count(s("select * from UWList where theType='物品导入' and theNum='' and theOut=0 and UName='系统管理员'")), 6);
    EXPECT_TRUE(StockLedgerCheck::run(dm->db()).isEmpty());
}

TEST_F(Import, ReimportingAddsTheStockAgainAndNoArticles) {
    const SheetTable t = SheetReader::readTable(fixture("articles.xlsx"));
    SheetImport::ArticleOptions o{true, s("1")};
    EXPECT_EQ(SheetImport::importArticles(*dm, t, o), 4);
    // Only the row without a code makes an article again: it draws a new number each time.
    EXPECT_EQ(SheetImport::importArticles(*dm, t, o), 1);
    EXPECT_EQ(stock(s("0012")), 10);
    EXPECT_EQ(stock(s("E001")), 8);
    // Without "保存库存" nothing is booked.
    EXPECT_EQ(SheetImport::importArticles(*dm, t, {}), 1);
    EXPECT_EQ(count(s("select * from UWList")), 12);
}

TEST_F(Import, PersonsFromAnXlsFile) {
    auto w = openWith<TfrmIn_P>(fixture("persons.xls"));
    EXPECT_EQ(w->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), s("EXCEL数据  共有 6 条数据"));
    importButton(w.get())->click();
    EXPECT_EQ(ui->lastText(), s("成功导入人员数据 3 条！"));
    EXPECT_EQ(scalar(s("select theNum||'|'||DName||'|'||thePY||'|'||theJob||'|'||thePhone||'|'||theIDCard||'|'||theAddress "
                       "from SPerson where PName='张三'")).toString(),
              s("1001|办公室|ZS|主任|13800001111|110101199001011234|东大街1号"));
    EXPECT_EQ(scalar(s("select theNum from SPerson where PName='李四'")).toString(), s("0002"));
    // The first row without a staff number is inserted, without a department; the second is skipped.
    EXPECT_EQ(scalar(s("select theNum||'|'||DName from SPerson where PName='王五'")).toString(), s("|"));
    EXPECT_EQ(count(s("select * from SPerson where PName='赵六'")), 0);
    // An existing staff number keeps its person.
    EXPECT_EQ(scalar(s("select PName||DName from SPerson where theNum='P009'")).toString(), s("原有人员财务部"));
    // Departments only for inserted persons, once.
    EXPECT_EQ(rowsText(s("select DName||thePY from SDepartment order by ID")), s("办公室BGS"));
}

TEST_F(Import, SuppliersWithInlineStrings) {
    auto w = openWith<TfrmIn_G>(fixture("suppliers.xlsx"));
    importButton(w.get())->click();
    EXPECT_EQ(ui->lastText(), s("成功导入供应商数据 2 条！"));
    EXPECT_EQ(scalar(s("select MPhone||'|'||MProson||'|'||MAddress||'|'||thePY from UMerchant where MName='华通五金'")).toString(),
              s("88886666|赵六|东大街1号|HTWJ"));
    EXPECT_EQ(scalar(s("select MProson||'|'||thePY from UMerchant where MName=?"), {s("O'Brien Supply")}).toString(),
              s("O'Brien|OBRIENSUPPLY"));
    EXPECT_EQ(scalar(s("select MPhone||MProson from UMerchant where MName='老供应商'")).toString(), s("999老联系人"));
    EXPECT_EQ(count(s("select * from UMerchant")), 3);
}

TEST_F(Import, BadFilesChangeNothing) {
    enum Kind { A, P, G };
    struct Case { Kind kind; const char* file; bool readable; const char* says; } cases[] = {
        {G, "not_a_sheet.xlsx", false, "不是Excel文件"},
        {A, "damaged.xlsx", false, "已损坏"},
        {P, "damaged.xls", false, "已损坏"},
        {G, "checksum.xlsx", false, "已损坏"},
        {G, "no_sheet1.xlsx", false, "没有名为 Sheet1 的工作表"},
        {P, "missing_header.xlsx", false, "缺少表格头部：身份证号"},
        {A, "suppliers.xlsx", false, "缺少表格头部：物品编码、物品分类"},
        {G, "empty_sheet.xlsx", false, "是空的"},
        {A, "not_number.xlsx", true, "第 3 行的“单价”不是数字：十元"},
    };
    const QString before = snapshot();
    for (const auto& c : cases) {
        ui->clear();
        std::unique_ptr<TfrmImport> w;
        switch (c.kind) {
        case A: w = openWith<TfrmIn_A>(fixture(c.file)); break;
        case P: w = openWith<TfrmIn_P>(fixture(c.file)); break;
        case G: w = openWith<TfrmIn_G>(fixture(c.file)); break;
        }
        if (c.readable) {
            EXPECT_TRUE(ui->messages.isEmpty()) << c.file;
            ASSERT_TRUE(importButton(w.get())->isEnabled()) << c.file;
            importButton(w.get())->click();
            EXPECT_EQ(w->result(), QDialog::Rejected) << c.file;  // the window stays open
        } else {
            EXPECT_FALSE(importButton(w.get())->isEnabled()) << c.file;
            EXPECT_TRUE(w->fileName().isEmpty()) << c.file;
        }
        ASSERT_EQ(ui->messages.size(), 1) << c.file;
        EXPECT_TRUE(ui->lastText().contains(s(c.says))) << c.file << ": " << ui->lastText().toStdString();
        EXPECT_EQ(snapshot(), before) << c.file;
    }
}

TEST_F(Import, AValueLongerThanItsColumnIsRefused) {
    // The design's byte cuts keep every value within its column; a database
    // whose column is narrower than the cut still refuses the file whole.
    if (onServer()) GTEST_SKIP() << "a file whose table was changed outside the program (a server's tables are the program's own)";
    exec(s("DROP TABLE SPerson"));
    exec(s("CREATE TABLE SPerson (ID INTEGER PRIMARY KEY AUTOINCREMENT, theNum TEXT COLLATE NOCASE, DName TEXT COLLATE NOCASE, "
           "PName TEXT COLLATE NOCASE, theJob TEXT COLLATE NOCASE, "
           "thePhone TEXT COLLATE NOCASE CHECK (length(thePhone) <= 30), theIDCard TEXT COLLATE NOCASE, "
           "theAddress TEXT COLLATE NOCASE, Remark TEXT COLLATE NOCASE, thePY TEXT COLLATE NOCASE)"));
    const QString before = snapshot();
    auto w = openWith<TfrmIn_P>(fixture("too_long.xlsx"));
    ASSERT_TRUE(ui->messages.isEmpty());
    importButton(w.get())->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_TRUE(ui->lastText().contains(s("第 3 行的“联系方式”太长（最多 30 个字符）"))) << ui->lastText().toStdString();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Import, AFailureDuringTheWritesLeavesNoRow) {
    if (onServer()) {
        exec(s("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
               "IF NEW.MName LIKE 'O%' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
        exec(s("CREATE TRIGGER refuse BEFORE INSERT ON UMerchant FOR EACH ROW EXECUTE FUNCTION refuse()"));
    } else {
        exec(s("CREATE TRIGGER refuse BEFORE INSERT ON UMerchant WHEN NEW.MName LIKE 'O%' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const QString before = snapshot();
    auto w = openWith<TfrmIn_G>(fixture("suppliers.xlsx"));
    importButton(w.get())->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(ui->lastText().contains(s("refused")));
    // 华通五金, before the refused row, is not there either.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(dm->db().transactionDepth(), 0);
}

TEST_F(Import, ASheetWithHeadersOnlyCannotBeImportedAndAFailedReadKeepsThePreview) {
    auto w = openWith<TfrmIn_G>(fixture("header_only.xlsx"));
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(w->findChild<QGroupBox*>(QStringLiteral("GroupBox1"))->title(), s("EXCEL数据  共有 0 条数据"));
    EXPECT_FALSE(importButton(w.get())->isEnabled());

    ui->files.enqueue(fixture("suppliers.xlsx"));
    w->Button1Click();
    EXPECT_TRUE(importButton(w.get())->isEnabled());
    ui->files.enqueue(fixture("damaged.xlsx"));
    w->Button1Click();
    EXPECT_EQ(w->fileName(), fixture("suppliers.xlsx"));
    EXPECT_EQ(w->table().rows.size(), 4);
    EXPECT_TRUE(importButton(w.get())->isEnabled());
    // Cancelling the file choice changes nothing.
    w->Button1Click();
    EXPECT_EQ(w->fileName(), fixture("suppliers.xlsx"));
}

namespace {
SheetTable tableOf(const QStringList& headers, const QList<QStringList>& rows) {
    SheetTable t;
    t.headers = headers;
    t.rows = rows;
    for (int i = 0; i < rows.size(); ++i) t.rowNumbers << i + 2;
    return t;
}
QStringList articleRow(const QString& code, const QString& name, const QString& stock = QString(),
                       const QString& spec = QString(), const QString& price = QString()) {
    // 物品编码,物品分类,物品名称,规格型号,单位,单价,库存数量,备注,货位名称
    return {code, QString::fromUtf8("工具"), name, spec, QString::fromUtf8("个"), price, stock, QString(), QString()};
}
} // namespace

TEST_F(Import, AWriteFailureAtAnyStatementLeavesNothingForEveryImport) {
    enum Kind { A, P, G };
    struct Case { Kind kind; const char* file; } cases[] = {{A, "articles.xlsx"}, {P, "persons.xls"}, {G, "suppliers.xlsx"}};
    const QString before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SheetTable t = SheetReader::readTable(fixture(c.file));
        auto run = [&] {
            switch (c.kind) {
            case A: return SheetImport::importArticles(*dm, t, {true, s("1")});
            case P: return SheetImport::importPersons(*dm, t);
            case G: return SheetImport::importSuppliers(*dm, t);
            }
            return 0;
        };
        // How many statements a whole import runs (undone again); the table
        // names are read once per connection, before.
        dm->db().tables();
        qint64 n = 0;
        {
            Transaction trial(dm->db());
            dm->db().failAt(0);
            EXPECT_GT(run(), 0);
            n = dm->db().statementsRun();
        }
        ASSERT_EQ(snapshot(), before);
        ASSERT_GT(n, 3);
        for (qint64 k = 1; k <= n; ++k) {
            dm->db().failAt(k);
            EXPECT_THROW(run(), DbError) << "statement " << k << " of " << n;
            dm->db().failAt(0);
            EXPECT_EQ(snapshot(), before) << "statement " << k << " of " << n;
            EXPECT_EQ(dm->db().transactionDepth(), 0);
        }
        dm->db().failAt(0);
    }
}

TEST_F(Import, RowsWithoutACodeGetTheLoginDatesNumbersPassingOverNumbersInUse) {
    // An article of today already carries the number the next row would get.
    addArticle(s("2403070002"), s("今天的物品"));
    const SheetTable t = tableOf(SheetImport::articleHeaders(),
                                 {articleRow(QString(), s("甲"), s("1")), articleRow(s("K1"), s("乙"), s("2")),
                                  articleRow(QString(), s("丙"), s("3")), articleRow(QString(), s("丁"), s("4"))});
    EXPECT_EQ(SheetImport::importArticles(*dm, t, {true, s("1")}), 4);
    QStringList codes;
    QSqlQuery q = dm->db().query(s("select theNum||':'||AName from UArticle where theDate='2024-03-07' order by ID"));
    while (q.next()) codes << q.value(0).toString();
    EXPECT_EQ(codes, (QStringList{s("2403070002:今天的物品"), s("2403070003:甲"), s("K1:乙"), s("2403070005:丙"),
                                  s("2403070006:丁")}));
    // Each row's stock went to its own new article, none to the article already there.
    EXPECT_EQ(stock(s("2403070002")), 0);
    EXPECT_EQ(stock(s("2403070003")), 1);
    EXPECT_EQ(stock(s("2403070006")), 4);
    EXPECT_TRUE(StockLedgerCheck::run(dm->db()).isEmpty());
}

TEST_F(Import, CharactersAreCountedAsTheColumnCountsThemAndNegativeNumbersPass) {
    const QString emoji = QString::fromUtf8("😀").repeated(12);  // 12 characters, 24 UTF-16 units, column of 20
    const SheetTable t = tableOf(SheetImport::articleHeaders(),
                                 {articleRow(s("M1"), s("表情"), s("-2.5"), emoji, s("-1.25"))});
    EXPECT_EQ(SheetImport::importArticles(*dm, t, {true, s("1")}), 1);
    EXPECT_EQ(scalar(s("select AStandard from UArticle where theNum='M1'")).toString(), emoji);
    EXPECT_EQ(scalar(s("select APrice from UArticle where theNum='M1'")).toDouble(), -1.25);
    EXPECT_EQ(stock(s("M1")), -2.5);
    // 21 characters are cut to the column's 20 whole characters, never between the halves of one.
    const SheetTable longer = tableOf(SheetImport::articleHeaders(),
                                      {articleRow(s("M2"), s("表情"), QString(), QString::fromUtf8("😀").repeated(20) + s("x"))});
    EXPECT_EQ(SheetImport::importArticles(*dm, longer, {}), 1);
    EXPECT_EQ(scalar(s("select AStandard from UArticle where theNum='M2'")).toString(), QString::fromUtf8("😀").repeated(20));
}

TEST_F(Import, PricesAndStockBeyondTheirBoundsAreRefused) {
    struct Case { QString price, stock; const char* says; } cases[] = {
        {s("1000000"), s("1"), "Excel文件第 2 行的“单价”超过 999999.9999：1000000"},
        {s("-99999999"), s("1"), "Excel文件第 2 行的“单价”超过 999999.9999：-99999999"},
        {s("1"), s("999999999"), "Excel文件第 2 行的“库存数量”超过 99999.9999：999999999"},
    };
    const QString before = snapshot();
    for (const Case& c : cases) {
        try {
            SheetImport::importArticles(*dm, tableOf(SheetImport::articleHeaders(), {articleRow(s("Q1"), s("大数"), c.stock, {}, c.price)}),
                                        {true, s("1")});
            ADD_FAILURE() << c.says;
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.text().startsWith(s(c.says))) << e.text().toStdString();
        }
        EXPECT_EQ(snapshot(), before);
    }
    // The largest of each is taken.
    EXPECT_EQ(SheetImport::importArticles(*dm, tableOf(SheetImport::articleHeaders(),
                                                       {articleRow(s("Q1"), s("大数"), s("99999.9999"), {}, s("999999.9999"))}),
                                          {true, s("1")}),
              1);
}

// The imports from the shell: the same work, the window's messages on standard error.
TEST_F(Import, ToolImportsFromTheShellAllOrNothing) {
    struct Case {
        QStringList args;  // after "import"; DIR is put in front of the file
        const char* file;
        int exitCode;
        const char* says;
        int articles, persons, suppliers, ledger;  // rows added
    } cases[] = {
        {{"suppliers"}, "not_a_sheet.xlsx", 1, "不是Excel文件", 0, 0, 0, 0},
        {{"articles"}, "not_number.xlsx", 1, "“单价”不是数字", 0, 0, 0, 0},
        {{"articles", "--storage", "没有的仓库"}, "articles.xlsx", 1, "没有名为 没有的仓库 的仓库", 0, 0, 0, 0},
        {{"articles", "--storage", "物品仓库"}, "articles.xlsx", 0, "成功导入物品数据 4 条，记入库存 6 条！", 4, 0, 0, 6},
        // Again: only the row without a code makes a new article, but every row's stock is booked again, and said so.
        {{"articles", "--storage", "物品仓库"}, "articles.xlsx", 0, "成功导入物品数据 1 条，记入库存 6 条！", 1, 0, 0, 6},
        {{"persons"}, "persons.xls", 0, "成功导入人员数据 3 条！", 0, 3, 0, 0},
        {{"persons"}, "persons.xls", 1, "成功导入人员数据 0 条！", 0, 0, 0, 0},  // all present: nothing added
        {{"suppliers"}, "suppliers.xlsx", 0, "成功导入供应商数据 2 条！", 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto rows = [this](const char* t) { return count(QStringLiteral("select * from %1").arg(QLatin1String(t))); };
        const int a = rows("UArticle"), p = rows("SPerson"), g = rows("UMerchant"), l = rows("UWList");
        QStringList args{QStringLiteral("import"), c.args.first(), folder.path(), fixture(c.file)};
        args += c.args.mid(1);
        QProcess tool;
        tool.start(QStringLiteral(KELVORA_TOOL), args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), c.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(s(c.says))) << err.toStdString();
        EXPECT_EQ(rows("UArticle") - a, c.articles);
        EXPECT_EQ(rows("SPerson") - p, c.persons);
        EXPECT_EQ(rows("UMerchant") - g, c.suppliers);
        EXPECT_EQ(rows("UWList") - l, c.ledger);
    }
    // The opening stock went into 物品仓库 with the administrator's name, twice.
    EXPECT_EQ(stock(s("0012")), 10);
    EXPECT_EQ(count(s("select * from UWList where theType='物品导入' and UName='系统管理员'")), 12);

    // Rows whose articles all exist: nothing added, the stock booked, exit 0;
    // without --storage nothing is written, exit 1.
    Workbook book;
    const QStringList heads = SheetImport::articleHeaders();
    for (int c = 0; c < heads.size(); ++c) book.setText(0, c, heads[c]);
    book.setText(1, heads.indexOf(s("物品编码")), s("0012")), book.setText(1, heads.indexOf(s("物品名称")), s("扳手"));
    book.setNumber(1, heads.indexOf(s("库存数量")), 3);
    const QString known = folder.path() + "/known.xlsx";
    book.save(known);
    struct Again { QStringList extra; int exitCode; const char* says; double stockAfter; };
    for (const Again& a : {Again{{"--storage", "物品仓库"}, 0, "成功导入物品数据 0 条，记入库存 1 条！", 13},
                           Again{{}, 1, "成功导入物品数据 0 条！", 13}}) {
        QProcess tool;
        tool.start(QStringLiteral(KELVORA_TOOL), QStringList{"import", "articles", folder.path(), known} + a.extra);
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), a.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(s(a.says))) << err.toStdString();
        EXPECT_EQ(stock(s("0012")), a.stockAfter);
    }
}

TEST_F(Import, ALongSheetWritesRowByRowResultsWhateverItsBatches) {
    // 200 rows, more than one batch of writes: a code met again (in other
    // letter cases too) books onto the article its first row made, an existing
    // code in lower case onto the existing article, and every ledger row holds
    // the stock right after its own change.
    QList<QStringList> rows;
    for (int i = 1; i <= 200; ++i) {
        QString code = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
        if (i == 70) code = s("b010");
        if (i == 71 || i == 140) code = s("B010");
        if (i == 100) code = s("e001");
        if (i % 9 == 0) code.clear();
        rows << articleRow(code, s("物品%1").arg(i), i % 5 == 0 ? s("-1.5") : s("2"));
    }
    EXPECT_EQ(SheetImport::importArticles(*dm, tableOf(SheetImport::articleHeaders(), rows), {true, s("1")}), 196);

    EXPECT_EQ(scalar(s("select count(*) from UArticle where theNum='B010'")).toInt(), 1);
    EXPECT_EQ(stock(s("B010")), -2.5);  // -1.5 - 1.5 + 2 - 1.5
    EXPECT_EQ(stock(s("E001")), -1.5);
    // Rows without a code take the login date's numbers, counting every article inserted before them.
    EXPECT_EQ(rowsText(s("select theNum || AName from UArticle where theNum like '240307%' order by ID limit 3")),
              s("2403070009物品9,2403070018物品18,2403070027物品27"));
    // The ledger, in the sheet's order, adds up row by row.
    QSqlQuery q = dm->db().query(s("select AID, theIn, KCCount from UWList order by ID"));
    QHash<qlonglong, double> running;
    int n = 0;
    while (q.next()) {
        SCOPED_TRACE(n);
        const double after = running[q.value(0).toLongLong()] += q.value(1).toDouble();
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), after);
        ++n;
    }
    EXPECT_EQ(n, 200);
    EXPECT_EQ(count(s("select * from UArticle where AName in ('物品70', '物品71', '物品100', '物品140')")), 0);
    EXPECT_TRUE(StockLedgerCheck::run(dm->db()).isEmpty());
}
