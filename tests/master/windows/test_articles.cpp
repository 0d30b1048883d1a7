// The article register (TfrmArticle_M) and the article query (TfrmArticle_Q):
// code proposal and duplicates, required fields, stock-guarded deletion,
// filters, deleting what the query shows, the export and the rights, through
// the real windows offscreen.
#include "AppFixture.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/windows/WindowRegistry.h"
#include "exchange/ExcelExport.h"
#include "master/windows/Accessories.h"
#include "master/windows/ArticleDialogs.h"
#include "master/ArticleEdit.h"
#include "master/windows/ArticleQuery.h"
#include "master/windows/ArticleRegister.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/GbkLineEdit.h"
#include "pinyin/IMCode.h"
#include "master/windows/MasterWindows.h"
#include "master/RegisterLogic.h"
#include "platform/SheetReader.h"
#include "app/windows/LookupBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Fixture for both article windows. Each test starts logged in as admin, with two article types,
// two places and one extra storage, so the type and place boxes have keys to choose from.
class Articles : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        // These rows are what setLookupKey can pick in the two lookup boxes.
        // AStoredTypeNoLongerListedIsKeptByAnEdit stores a type that is missing from this list.
        for (const char* t : {"办公用品", "工具"}) exec(s("insert into UAType(theName) values(?)"), {s(t)});
        for (const char* p : {"A-01", "B-02"}) exec(s("insert into SPlace(PName) values(?)"), {s(p)});
        exec(s("insert into SStorage(SName) values('备件仓库')"));
    }
    void TearDown() override {
        // The modal runner lives on past the test's end. A test's lambda may capture its locals by
        // reference, as WithheldRightsDoNothing does with its dialog counter, so the runner is
        // cleared before a later test can run a dialog through it.
        ArticleTools::setModalRunner(nullptr);
        AppFixture::TearDown();
    }

    // Inserts a saved-looking article with unit 个, price 2.5, no accessories and warning limits 9
    // and 99. Its thePY is computed from the name, so queries by initials find it.
    qlonglong article(const char* code, const char* name, const char* type = "", const char* place = "",
                      const char* standard = "", const char* remark = "") {
        exec(s("insert into UArticle(theNum, theDate, AType, AName, AStandard, AUnit, APrice, thePY, Remark, PName, "
               "FJCount, YJMin, YJMax, theYJ) values(?, '2024-01-02', ?, ?, ?, '个', 2.5, ?, ?, ?, 0, 9, 99, '否')"),
             {s(code), s(type), s(name), s(standard), PinyinCodeOf(s(name)), s(remark), s(place)});
        // The new row's ID is read back as the largest ID, which relies on IDs growing with each
        // insert.
        return scalar(s("select max(ID) from UArticle")).toLongLong();
    }
    // Adds one stock row per call. Calls for the same article with different storages give it
    // stock in each.
    void stock(qlonglong aid, int sid, double count) {
        exec(s("insert into UWare(AID, SID, WCount) values(?, ?, ?)"), {aid, sid, count});
    }
    // Reads one grid column top to bottom by its field title, so expectations check the order the
    // window shows, including after a sort.
    static QStringList column(DataGrid* g, const char* field) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->text(r, s(field));
        return out;
    }
    template <typename T>
    static T* child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Code, name, unit and price are the editors the save checks name as focus: DBEdit6, DBEdit1,
    // DBEdit3 and DBEdit4. Type, place, model and remark are left as they are.
    static void fill(TfrmArticle_M& w, const char* code, const char* name, const char* unit, const char* price) {
        w.lineEdit(s("DBEdit6"))->setText(s(code));
        w.lineEdit(s("DBEdit1"))->setText(s(name));
        w.lineEdit(s("DBEdit3"))->setText(s(unit));
        w.lineEdit(s("DBEdit4"))->setText(s(price));
    }
};

} // namespace

// The proposal is a day prefix followed by a four-digit counter. The test walks a deletion that
// frees the only code, and one where the count falls behind a code still in use.
TEST_F(Articles, CodeProposedAfterNewAndDuplicateAfterSameDayDelete) {
    TfrmArticle_M w;
    EXPECT_EQ(w.windowTitle(), s("物品管理"));
    auto* save = child<QPushButton>(w, "ButSave");

    // The first article of the day: yymmdd0001, with the fixed values of a new article.
    w.ButNewClick();
    // The expected codes carry the day prefix the run sees; only the counter after it is under
    // test.
    EXPECT_EQ(w.lineEdit(s("DBEdit6"))->text(), s("2403070001"));
    fill(w, "2403070001", "仓库钥匙", "把", "12.5");
    ASSERT_TRUE(setLookupKey(w.comboBox(s("DBLookupComboBox1")), s("工具")));
    ASSERT_TRUE(setLookupKey(w.comboBox(s("DBLookupComboBox2")), s("B-02")));
    save->click();
    ASSERT_EQ(w.state(), TfrmRegister::State::Browse);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
    const qlonglong first = scalar(s("select ID from UArticle where theNum='2403070001'")).toLongLong();
    // Besides what was typed, the row holds the fixed values of a new article: limits 9 and 99,
    // warning 否 and 0 accessories. It also holds thePY built from the name's initials, so 仓库钥匙
    // gives CKYS.
    EXPECT_EQ(rowsText(s("select theDate, YJMin, YJMax, theYJ, FJCount, thePY, AType, PName, APrice from UArticle where ID=?"), {first},
                       s("/")),
              s("2024-03-07/9/99/否/0/CKYS/工具/B-02/12.5"));

    // Deleting the day's only article: the same code is proposed and is free again.
    w.setCurrentRowIndex(0);
    // Answers the delete confirmation with yes, so ButDelClick goes on to delete.
    ui->answers.enqueue(true);
    w.ButDelClick();
    ASSERT_EQ(count(s("select * from UArticle")), 0);
    w.ButNewClick();
    EXPECT_EQ(w.lineEdit(s("DBEdit6"))->text(), s("2403070001"));
    fill(w, "2403070001", "签字笔", "支", "1");
    save->click();
    EXPECT_EQ(w.state(), TfrmRegister::State::Browse);
    w.ButNewClick();
    // With one article of the day saved, the counter moves on to 0002.
    EXPECT_EQ(w.lineEdit(s("DBEdit6"))->text(), s("2403070002"));
    fill(w, "2403070002", "订书机", "台", "20");
    save->click();

    // Two of the day, the first deleted: the count says 2, but the proposal
    // passes over the second's code, which is in use.
    w.setCurrentRowIndex(0);
    ui->clear();
    ui->answers.enqueue(true);
    w.ButDelClick();
    w.ButNewClick();
    // Worked case: one article is left today, so counting gives 1 + 1 = 2. But 2403070002 is that
    // article's code, so the proposal steps on to 0003.
    EXPECT_EQ(w.lineEdit(s("DBEdit6"))->text(), s("2403070003"));
    // A code in use typed over it is refused.
    fill(w, "2403070002", "胶水", "瓶", "3");
    ui->clear();
    save->click();
    // The duplicate check runs at save time. The window stays in Inserting with the entry kept, so
    // only the code needs retyping.
    EXPECT_EQ(ui->texts(), QStringList{s("物品编码 添加重复！")});
    EXPECT_EQ(w.state(), TfrmRegister::State::Inserting);
    EXPECT_EQ(w.lineEdit(s("DBEdit1"))->text(), s("胶水")) << "the entry is kept";
    EXPECT_EQ(count(s("select * from UArticle")), 1);
    // Typed over, the code saves.
    w.lineEdit(s("DBEdit6"))->setText(s("2403070003"));
    save->click();
    EXPECT_EQ(w.state(), TfrmRegister::State::Browse);
    EXPECT_EQ(count(s("select * from UArticle where AName='胶水' and theNum='2403070003'")), 1);
}

// RegisterLogic is driven here without a window. Each result carries ok, the message and the
// object name of the editor to focus.
TEST_F(Articles, SavesCheckFieldsInOrderAndCodesStayUnique) {
    const qlonglong other = article("A-100", "扳手");
    const qlonglong own = article("A-200", "螺丝刀");
    RegisterLogic logic(ArticleRegister::spec(), *dm);
    auto values = [](const char* code, const char* name, const char* unit, const char* price) {
        return RegisterValues{{s("theNum"), s(code)}, {s("AName"), s(name)}, {s("AUnit"), s(unit)},
                              {s("APrice"), s(price)}, {s("AType"), QString()}, {s("PName"), QString()},
                              {s("AStandard"), QString()}, {s("Remark"), QString()}};
    };
    // Each case fills one more field than the one before, so its message names the first rule
    // still broken. The order is code, name, unit, then price present, price numeric and price at
    // most 999999.9999.
    struct Case {
        RegisterValues v;
        const char* message;
        const char* focus;
    } cases[] = {
        {values(" ", "", "", ""), "物品编码 不能为空！请重新录入！", "DBEdit6"},
        {values("X1", "", "", ""), "物品名称 不能为空！请重新录入！", "DBEdit1"},
        {values("X1", "锤子", "", ""), "单位 不能为空！请重新录入！", "DBEdit3"},
        {values("X1", "锤子", "把", ""), "单价 不能为空！请重新录入！", "DBEdit4"},
        {values("X1", "锤子", "把", "1.2.3"), "单价 不是有效的数字！请重新录入！", "DBEdit4"},
        {values("X1", "锤子", "把", "1000000"), "单价不能超过 999999.9999！请重新录入！", "DBEdit4"},
    };
    // The first case's code is a single space, which counts as empty. Each case goes through both
    // saveNew and saveEdit of an existing article, so both paths must keep the same checks in the
    // same order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (bool edit : {false, true}) {
            const RegisterResult r = edit ? logic.saveEdit(own, c.v) : logic.saveNew(c.v);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, s(c.message));
            EXPECT_EQ(r.focus, s(c.focus));
        }
    }
    // None of the refused saves wrote a row.
    EXPECT_EQ(count(s("select * from UArticle")), 2);

    // An edit may keep its own code, not take another article's.
    RegisterResult r = logic.saveEdit(own, values("A-100", "螺丝刀", "把", "3"));
    // An edit that takes another article's code gets its own wording, distinct from the insert's
    // 添加重复. The stored code stays as it was.
    EXPECT_EQ(r.message, s("物品编码 重复！该编码已被其他物品使用！"));
    EXPECT_EQ(r.focus, s("DBEdit6"));
    EXPECT_EQ(scalar(s("select theNum from UArticle where ID=?"), {own}).toString(), s("A-200"));
    // Keeping the article's own code passes the check, and the save recomputes thePY from the new
    // name: 十字螺丝刀 gives SZLSD.
    r = logic.saveEdit(own, values("A-200", "十字螺丝刀", "把", "3"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(scalar(s("select thePY from UArticle where ID=?"), {own}).toString(), s("SZLSD"));
    // Codes compare as the column does (ASCII case ignored), quotes plainly.
    EXPECT_EQ(logic.saveNew(values("a-100", "锤子", "把", "1")).message, s("物品编码 添加重复！"));
    EXPECT_TRUE(logic.saveNew(values("A'1%", "锤子", "把", "1")).ok);
    EXPECT_EQ(scalar(s("select AName from UArticle where ID=?"), {other}).toString(), s("扳手"));
}

TEST_F(Articles, RegisterLayoutEditorsAndPopup) {
    article("A-100", "扳手", "工具", "A-01");
    registerMasterWindows();
    for (const char* cls : {"TfrmArticle_M", "TfrmArticle_Q"}) {
        SCOPED_TRACE(cls);
        ASSERT_TRUE(WindowRegistry::has(s(cls)));
        std::unique_ptr<QWidget> w(WindowRegistry::create(s(cls), nullptr));
        // The registry finds each window by class name, and the created window's object name is
        // that class name without its leading T.
        EXPECT_EQ(w->objectName(), s(cls).mid(1));
    }

    TfrmArticle_M w;
    DataGrid* g = w.grid();
    QStringList shown;
    for (int c = 0; c < g->columnCount(); ++c)
        if (!g->isColumnHidden(c)) shown << g->fieldName(c);
    EXPECT_EQ(shown, (QStringList{s("物品编码"), s("物品分类"), s("物品名称"), s("规格型号"), s("单位"), s("单价"),
                                  s("附件数量"), s("备注"), s("货位名称")}));
    // The grid holds 15 columns, so six besides the nine shown are hidden.
    EXPECT_EQ(g->columnCount(), 15);
    EXPECT_EQ(g->columnWidth(g->fieldIndex(s("物品名称"))), 200);
    EXPECT_EQ(g->columnWidth(g->fieldIndex(s("备注"))), 200);
    EXPECT_EQ(g->columnWidth(g->fieldIndex(s("规格型号"))), 100);
    EXPECT_EQ(g->columnWidth(g->fieldIndex(s("单价"))), 60);
    EXPECT_TRUE(g->isSortable());
    EXPECT_EQ(g->toolTip(), s("亲，鼠标右键 有惊喜哟！"));

    // Editor limits in GBK bytes; the price takes digits and the point.
    struct Limit { const char* editor; int bytes; } limits[] = {
        {"DBEdit6", 16}, {"DBEdit1", 50}, {"DBEdit2", 20}, {"DBEdit3", 10}, {"DBEdit4", 10}, {"DBEdit5", 50}};
    // Each editor's validator counts its limit in GBK bytes rather than characters, where a
    // Chinese character takes two bytes.
    for (const Limit& l : limits) {
        auto* v = qobject_cast<const GbkLimitValidator*>(w.lineEdit(s(l.editor))->validator());
        ASSERT_NE(v, nullptr) << l.editor;
        EXPECT_EQ(v->byteLimit(), l.bytes) << l.editor;
    }
    // The price editor's validator also restricts which characters it accepts, to the Decimal set.
    EXPECT_EQ(qobject_cast<const GbkLimitValidator*>(w.lineEdit(s("DBEdit4"))->validator())->allowed(),
              GbkLineEdit::Decimal);
    // The box shows 工具, the type of the only article, which is the current row.
    EXPECT_EQ(w.comboBox(s("DBLookupComboBox1"))->currentText(), s("工具"));

    QStringList items;
    for (QAction* a : w.findChild<QMenu*>(s("PopupMenu1"))->actions())
        items << (a->isSeparator() ? s("-") : a->objectName() + QLatin1Char(' ') + a->text());
    EXPECT_EQ(items, (QStringList{s("A1 附件管理 &A"), s("-"), s("Y1 预警设置 &Y"), s("-"), s("P1 图片管理 &P"),
                                  s("K1 查看图片 &K"), s("L1 图片列表 &L"), s("-"), s("F1 文件上传 &F"),
                                  s("D1 文件下载 &D")}));
}

TEST_F(Articles, AStoredTypeNoLongerListedIsKeptByAnEdit) {
    const qlonglong a = article("A-100", "扳手", "旧分类", "A-01");
    article("A-200", "钳子");
    TfrmArticle_M w;
    QComboBox* type = w.comboBox(s("DBLookupComboBox1"));
    // 旧分类 is not among the listed types, so the box selects nothing and shows the stored value as
    // its placeholder.
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(type->placeholderText(), s("旧分类"));
    // The next row has no type: it shows none, not the first of the list.
    w.setCurrentRowIndex(1);
    // Moving to a row with no type clears the placeholder as well, so the old text does not carry
    // over.
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(type->placeholderText(), QString());
    w.setCurrentRowIndex(0);
    w.ButMedClick();
    ASSERT_EQ(w.state(), TfrmRegister::State::Editing);
    w.lineEdit(s("DBEdit1"))->setText(s("活动扳手"));
    w.ButSaveEditClick();
    // The unlisted type survives the edit unchanged, and the place stays A-01.
    EXPECT_EQ(rowsText(s("select AType, AName, PName from UArticle where ID=?"), {a}, s("/")),
              s("旧分类/活动扳手/A-01"));
    // Delete in the box lets the type go; a place chosen from the list replaces the old one.
    w.ButMedClick();
    QTest::keyClick(type, Qt::Key_Delete);
    QComboBox* place = w.comboBox(s("DBLookupComboBox2"));
    // Delete empties both boxes. Saving then writes an empty type and an empty place, which reads
    // back as "/".
    QTest::keyClick(place, Qt::Key_Delete);
    w.ButSaveEditClick();
    EXPECT_EQ(rowsText(s("select AType, PName from UArticle where ID=?"), {a}, s("/")), s("/"));
}

TEST_F(Articles, RegisterDeletesOnlyWithoutStock) {
    const qlonglong keys = article("A-100", "钥匙");
    const qlonglong other = article("A-200", "扳手");
    // 钥匙 has a zero row in storage 1 and 3 in storage 2. 扳手 has one zero row, which must survive
    // the later deletion.
    stock(keys, 1, 0);
    stock(keys, 2, 3);
    stock(other, 1, 0);
    TfrmArticle_M w;
    // The window opens on the first article, 钥匙.
    ASSERT_EQ(w.currentRow().value(s("ID")).toLongLong(), keys);

    // Stock in one storage keeps the article, without a question.
    w.ButDelClick();
    // Only the refusal is shown, with no confirmation question, and both stock rows stay.
    EXPECT_EQ(ui->texts(), QStringList{s("钥匙 有库存，不能删除！")});
    EXPECT_EQ(count(s("select * from UWare where AID=?"), {keys}), 2);

    // At 0 everywhere it goes, its stock rows with it; other articles' rows stay.
    exec(s("update UWare set WCount=0 where AID=?"), {keys});
    ui->clear();
    ui->answers.enqueue(true);
    w.ButDelClick();
    EXPECT_EQ(ui->texts(), QStringList{s("确认要删除吗？该删除将不可恢复！")});
    EXPECT_EQ(count(s("select * from UArticle where ID=?"), {keys}), 0);
    EXPECT_EQ(count(s("select * from UWare where AID=?"), {keys}), 0);
    EXPECT_EQ(count(s("select * from UWare where AID=?"), {other}), 1);
    // The window drops the deleted row and keeps the one left.
    EXPECT_EQ(w.rowCount(), 1);
}

TEST_F(Articles, WithheldRightsDoNothing) {
    const qlonglong a = article("A-100", "扳手");
    article("A-200", "钳子");
    // With modify, delete and export withheld, every action below must change nothing, open
    // nothing and show no message.
    session().CanModify = s("否");
    session().CanDelete = s("否");
    session().CanExport = s("否");
    int dialogs = 0;
    // Every dialog the article tools would open passes through this runner, so a count of 0 proves
    // none was opened.
    ArticleTools::setModalRunner([&dialogs](QDialog*) { ++dialogs; return 0; });

    TfrmArticle_M reg;
    reg.ButMedClick();
    EXPECT_EQ(reg.state(), TfrmRegister::State::Browse);
    reg.ButDelClick();

    TfrmArticle_Q q;
    q.BitBtn1Click();
    ASSERT_EQ(q.grid()->rowCount(), 2);
    // Each query action and the grid's chosen signal for row 0 are tried in turn, then the export.
    q.M1Click();
    q.P2Click();
    q.D1Click();
    q.A1Click();
    emit q.grid()->chosen(0);
    q.BitBtn2Click();

    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
    EXPECT_TRUE(ui->opened.isEmpty());
    // The export has written nothing into its folder.
    EXPECT_TRUE(QDir(ExcelExport::folder()).isEmpty());
    EXPECT_EQ(count(s("select * from UArticle")), 2);
    EXPECT_EQ(scalar(s("select theNum from UArticle where ID=?"), {a}).toString(), s("A-100"));
}

TEST_F(Articles, QueryFiltersByPinyinPlaceTypeAndText) {
    article("A-100", "仓库钥匙", "工具", "A-01", "大号", "铜");
    article("A-200", "扳手", "工具", "B-02", "12mm", "");
    article("B-300", "库存卡", "办公用品", "A-01", "", "100%纸");
    article("B-400", "订书机", "办公用品", "B-02", "", "");
    TfrmArticle_Q w;
    EXPECT_EQ(w.windowTitle(), s("物品查询"));
    auto* excel = child<QPushButton>(w, "BitBtn2");
    // The export button is disabled until a query has produced rows.
    EXPECT_FALSE(excel->isEnabled());
    auto* name = child<QLineEdit>(w, "Edit1");
    auto* type = child<QComboBox>(w, "DBLookupComboBox1");
    auto* place = child<QComboBox>(w, "DBLookupComboBox2");
    // Both filter boxes start with nothing chosen, which means no filter.
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(place->currentIndex(), -1);

    // Enter in the name field runs the query; initials are found anywhere, any case.
    QTest::keyClicks(name, s("ck"));
    QTest::keyClick(name, Qt::Key_Return);
    // "ck" matches CKYS of 仓库钥匙 at its start and KCK of 库存卡 in the middle. 库存卡 comes first because
    // its type, 办公用品, sorts before 工具.
    EXPECT_EQ(column(w.grid(), "物品名称"), (QStringList{s("库存卡"), s("仓库钥匙")}));
    EXPECT_EQ(child<QLabel>(w, "Label2")->text(), s("物品数量：2"));
    EXPECT_TRUE(excel->isEnabled());
    // The condition is built with placeholders and a backslash escape. The server form casts to
    // text and uses ILIKE; the local form uses plain like.
    EXPECT_EQ(w.condition(), onServer() ? s(" AND (((AName)::text ILIKE ? ESCAPE '\\') OR ((thePY)::text ILIKE ? ESCAPE '\\'))")
                                        : s(" AND ((AName like ? ESCAPE '\\') OR (thePY like ? ESCAPE '\\'))"));
    // The typed text is wrapped in % on both sides, once for each of the two placeholders.
    EXPECT_EQ(w.conditionParams(), (QVariantList{s("%ck%"), s("%ck%")}));
    // A single uppercase K still finds both articles.
    name->setText(s("K"));
    w.BitBtn1Click();
    EXPECT_EQ(column(w.grid(), "物品名称"), (QStringList{s("库存卡"), s("仓库钥匙")}));
    name->clear();

    struct Case {
        const char* field;   // an edit, or a box and the key chosen in it
        const char* value;
        QStringList codes;   // in the query's order (type, name, in pinyin order)
    } cases[] = {
        {"DBLookupComboBox2", "A-01", {s("B-300"), s("A-100")}},
        {"DBLookupComboBox1", "工具", {s("A-200"), s("A-100")}},
        {"Edit4", "b-", {s("B-400"), s("B-300")}},
        {"Edit2", "mm", {s("A-200")}},
        {"Edit3", "铜", {s("A-100")}},
        // Typed wildcards and a quote are plain characters.
        {"Edit4", "_-_0", {}},
        {"Edit4", "%", {}},
        {"Edit1", "O'", {}},
    };
    // Each case sets one filter alone, runs the query, then clears that filter so the next case
    // starts unfiltered. Edit4 is the code, Edit2 the model and Edit3 the remark, matched in any
    // ASCII case: "b-" finds B-300 and B-400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (auto* box = w.findChild<QComboBox*>(s(c.field))) ASSERT_TRUE(setLookupKey(box, s(c.value)));
        else w.findChild<QLineEdit*>(s(c.field))->setText(s(c.value));
        // If _ acted as a wildcard, "_-_0" would match A-100 (A, -, 1, 0). The empty result shows
        // that typed wildcards are escaped.
        w.BitBtn1Click();
        EXPECT_EQ(column(w.grid(), "物品编码"), c.codes);
        if (auto* box = w.findChild<QComboBox*>(s(c.field))) {
            // Delete in the box: nothing chosen, no filter.
            QTest::keyClick(box, Qt::Key_Delete);
            EXPECT_EQ(box->currentIndex(), -1);
        } else {
            w.findChild<QLineEdit*>(s(c.field))->clear();
        }
    }
    // With every filter cleared, the condition is empty and all four articles show.
    w.BitBtn1Click();
    EXPECT_EQ(w.condition(), QString());
    EXPECT_EQ(w.grid()->rowCount(), 4);
    // Filters combine.
    ASSERT_TRUE(setLookupKey(place, s("B-02")));
    ASSERT_TRUE(setLookupKey(type, s("办公用品")));
    w.BitBtn1Click();
    EXPECT_EQ(column(w.grid(), "物品编码"), QStringList{s("B-400")});
    // The type condition comes before the place condition, even though the place was set first.
    EXPECT_EQ(w.condition(), s(" AND (AType=?) AND (PName=?)"));
}

TEST_F(Articles, QueryDeletesExactlyWhatItShows) {
    const qlonglong a = article("A-100", "扳手", "工具");
    const qlonglong b = article("A-200", "钳子", "工具");
    const qlonglong c = article("B-300", "订书机", "办公用品");
    stock(a, 1, 5);  // no stock check here
    stock(b, 1, 0);
    stock(c, 1, 2);
    TfrmArticle_Q w;
    ASSERT_TRUE(setLookupKey(child<QComboBox>(w, "DBLookupComboBox1"), s("工具")));
    w.BitBtn1Click();
    // Only the two 工具 articles, A-100 and A-200, are shown.
    ASSERT_EQ(w.grid()->rowCount(), 2);
    // Added after the query: not shown, so not deleted.
    const qlonglong later = article("A-400", "锤子", "工具");

    // No at the question: nothing.
    w.A1Click();
    EXPECT_EQ(count(s("select * from UArticle")), 4);
    ui->answers.enqueue(true);
    w.A1Click();
    // Both shown articles are gone with their stock rows, although A-100 still had 5 in stock.
    EXPECT_EQ(count(s("select * from UArticle where ID in (?, ?)"), {a, b}), 0);
    EXPECT_EQ(count(s("select * from UWare where AID in (?, ?)"), {a, b}), 0);
    // B-300, outside the filter, and A-400, added after the query, both remain.
    EXPECT_EQ(count(s("select * from UArticle where ID in (?, ?)"), {c, later}), 2);
    EXPECT_EQ(count(s("select * from UWare where AID=?"), {c}), 1);
    // The query ran again.
    EXPECT_EQ(column(w.grid(), "物品编码"), QStringList{s("A-400")});
    EXPECT_EQ(child<QLabel>(w, "Label2")->text(), s("物品数量：1"));

    // "删除" takes the current article only.
    child<QComboBox>(w, "DBLookupComboBox1")->setCurrentIndex(-1);
    w.BitBtn1Click();
    w.grid()->setCurrentRow(1);
    // The current row's ID is read back, so the check does not depend on which article sorts
    // where.
    const qlonglong current = w.grid()->currentValue(s("ID")).toLongLong();
    ui->answers.enqueue(true);
    w.D1Click();
    EXPECT_EQ(count(s("select * from UArticle where ID=?"), {current}), 0);
    EXPECT_EQ(count(s("select * from UArticle")), 1);
    EXPECT_EQ(w.grid()->rowCount(), 1);
}

TEST_F(Articles, QueryExportsTheShownRows) {
    session().UnitName = s("测试单位");
    article("0012", "扳手", "工具", "A-01", "12mm");
    article("0013", "钳子", "工具", "B-02");
    article("0099", "订书机", "办公用品");
    TfrmArticle_Q w;
    // "001" in the code field matches 0012 and 0013 but not 0099.
    w.findChild<QLineEdit*>(s("Edit4"))->setText(s("001"));
    w.BitBtn1Click();
    // Sorting after the query reverses the grid, and the export follows the grid's current order.
    w.grid()->sortBy(s("物品编码"), Qt::DescendingOrder);
    w.BitBtn2Click();
    ASSERT_EQ(ui->opened.size(), 1);
    // The export hands exactly one file to be opened, and its path is read back from ui->opened.
    const Worksheet ws = SheetReader::readWorksheet(ui->opened[0].toLocalFile());
    // Row 0 holds the unit name followed by 物品信息, row 1 the headers, and data starts at row 2.
    EXPECT_EQ(ws.text(0, 0), s("测试单位物品信息"));
    QStringList headers;
    // The first header is a 序号 column, so the code sits in column 1, the model in 4 and the place
    // in 8.
    for (int c = 0; c < 9; ++c) headers << ws.text(1, c);
    EXPECT_EQ(headers, (QStringList{s("序号"), s("物品编码"), s("物品分类"), s("物品名称"), s("规格型号"), s("单位"),
                                    s("单价"), s("备注"), s("货位名称")}));
    EXPECT_EQ(ws.text(2, 1), s("0013"));
    // Written as text, the code keeps its leading zeros.
    EXPECT_FALSE(ws.at(2, 1)->number) << "codes are written as text";
    EXPECT_EQ(ws.text(3, 1), s("0012"));
    EXPECT_EQ(ws.text(3, 4), s("12mm"));
    EXPECT_EQ(ws.text(3, 8), s("A-01"));
    EXPECT_EQ(ws.text(4, 1), QString()) << "only the two shown rows";
}

TEST_F(Articles, ToolsRefreshAndLeaveTheChosenFiltersAlone) {
    const qlonglong a = article("A-100", "扳手", "工具", "B-02");
    article("A-200", "钳子", "工具");
    article("B-300", "订书机", "办公用品");

    // The register: the accessory dialog's close shows the new 附件数量, on the same row.
    TfrmArticle_M reg;
    reg.setCurrentRowIndex(0);
    // For the accessory dialog, the runner enters one accessory with count 3 and saves it. Any
    // other dialog is simply accepted.
    ArticleTools::setModalRunner([](QDialog* d) {
        auto* fj = qobject_cast<TfrmA_FJ*>(d);
        if (fj) {
            fj->Edit1->setText(s("钥匙扣"));
            fj->Edit2->setText(s("3"));
            fj->BitBtn1Click();
        }
        d->done(QDialog::Accepted);
        return int(QDialog::Accepted);
    });
    // A1 runs the accessory dialog through the runner. After it closes, the row is reloaded and
    // the same article stays current.
    reg.findChild<QAction*>(s("A1"))->trigger();
    EXPECT_EQ(reg.currentRow().value(s("ID")).toLongLong(), a);
    EXPECT_EQ(reg.currentRow().value(s("附件数量")).toInt(), 3);
    // Another dialog filling the shared type and place lists leaves the register's boxes as they were.
    reg.Y1Click();
    EXPECT_EQ(reg.comboBox(s("DBLookupComboBox1"))->currentText(), s("工具"));
    EXPECT_EQ(reg.comboBox(s("DBLookupComboBox2"))->currentText(), s("B-02"));

    // The query: a change through "修改" runs the query again with its filter as chosen.
    TfrmArticle_Q q;
    auto* type = child<QComboBox>(q, "DBLookupComboBox1");
    ASSERT_TRUE(setLookupKey(type, s("工具")));
    q.BitBtn1Click();
    ASSERT_EQ(q.grid()->rowCount(), 2);
    // This runner loads the chosen article into the edit dialog, renames it and saves.
    ArticleTools::setModalRunner([](QDialog* d) {
        if (auto* m = qobject_cast<TfrmA_M*>(d)) {
            m->loadArticle();
            m->GroupBox1->Edit2->setText(s("活动扳手"));
            m->BitBtn1Click();
        }
        return int(QDialog::Accepted);
    });
    // The chosen signal for row 0, 扳手, opens the edit dialog through the runner.
    emit q.grid()->chosen(0);
    EXPECT_EQ(type->currentText(), s("工具"));
    // The rerun keeps the 工具 filter, and 活动扳手 (huo) still sorts before 钳子 (qian). The save
    // recomputed thePY as HDBS.
    EXPECT_EQ(column(q.grid(), "物品名称"), (QStringList{s("活动扳手"), s("钳子")}));
    EXPECT_EQ(scalar(s("select thePY from UArticle where ID=?"), {a}).toString(), s("HDBS"));
}

TEST_F(Articles, LabelButtonsWaitForLabelPrinting) {
    article("A-100", "扳手", "工具");
    TfrmArticle_Q w;
    w.BitBtn1Click();
    // With no label printing installed, the three buttons stay disabled even though the query has
    // a row.
    for (const char* b : {"BitBtn4", "Button1", "BitBtn5"}) EXPECT_FALSE(child<QPushButton>(w, b)->isEnabled()) << b;

    QStringList printed;
    // Each callback records what it gets. The first two receive the query condition, and the first
    // also its first parameter; the third receives one article's code and text.
    ArticleQuery::installLabelPrinting(
        {[&](const QString& c, const QVariantList& p) { printed << s("条码") + c + p.value(0).toString(); },
         [&](const QString& c, const QVariantList&) { printed << s("A4") + c; },
         [&](const QString& code, const QString& text) { printed << code + s("|") + text; }});
    ASSERT_TRUE(setLookupKey(child<QComboBox>(w, "DBLookupComboBox1"), s("工具")));
    w.BitBtn1Click();
    // The buttons are enabled once printing is installed and the query has run again.
    for (const char* b : {"BitBtn4", "Button1", "BitBtn5"}) EXPECT_TRUE(child<QPushButton>(w, b)->isEnabled()) << b;
    child<QPushButton>(w, "BitBtn4")->click();
    child<QPushButton>(w, "Button1")->click();
    child<QPushButton>(w, "BitBtn5")->click();
    // Installing empty callbacks resets the shared printing hooks so later tests find none.
    ArticleQuery::installLabelPrinting({});
    // The text block lists the article's fields separated by CR LF, with the price of 2.5 written
    // with two decimals as 2.50.
    EXPECT_EQ(printed, (QStringList{s("条码 AND (AType=?)工具"), s("A4 AND (AType=?)"),
                                    s("A-100|编码：A-100\r\n分类：工具\r\n名称：扳手\r\n规格：\r\n单位：个\r\n单价：2.50")}));
}

TEST_F(Articles, CodeProposalPassesOverCodesInUse) {
    // Each case: the codes of today's articles; the proposal.
    struct Case { QStringList today; const char* proposed; } cases[] = {
        {{}, "2403070001"},
        {{"2403070001"}, "2403070002"},
        // The first of two was deleted: the count says 2 but 2403070002 is taken.
        {{"2403070002"}, "2403070003"},
        {{"2403070002", "2403070003", "X"}, "2403070004"},
        {{"X", "2403070004"}, "2403070003"},
    };
    // Each case empties UArticle and inserts the listed codes on the prefix's day, so every one of
    // them, X included, counts as today's. The cases fit starting from that count plus one and
    // stepping past codes in use. With X and 2403070004, for example, the count gives 3, which is
    // free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        exec(s("delete from UArticle"));
        for (const QString& code : c.today)
            exec(s("insert into UArticle(theNum, theDate, AName) values(?, '2024-03-07', 'x')"), {code});
        EXPECT_EQ(ArticleEdit::proposeCode(), QString::fromLatin1(c.proposed));
    }
}
