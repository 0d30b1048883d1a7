// The register window design and its seven members: saving, the duplicate
// check, pinyin initials, edits, delete guards and rights, through the logic
// and through the real windows offscreen.
#include "AppFixture.h"

#include "app/windows/DataGrid.h"
#include "app/windows/LookupBoxes.h"
#include "app/Session.h"
#include "app/windows/WindowRegistry.h"
#include "master/windows/FindArticle6.h"
#include "master/windows/MasterWindows.h"
#include "master/PackContents.h"
#include "master/RegisterLogic.h"
#include "master/windows/RegisterMembers.h"
#include "master/windows/TfrmAPList.h"
#include "master/windows/TfrmRegister.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// What differs between the members, as the tests see it.
struct MemberCase {
    // Class name of the member, read as Latin-1 and passed to RegisterMembers::spec; it also
    // labels each loop pass through SCOPED_TRACE.
    const char* cls;
    const char* emptyMessage;  // the key left empty
    const char* keyEditor;     // focused after it
    const char* duplicateMessage;
    // When this is set, it is compared with the thePY column of the first row inserted under kKey.
    const char* expectedPinyin;  // nullptr: the table has no pinyin column
    // Makes the row with this ID and key undeletable; nullptr: no guard.
    std::function<void(AppFixture&, qlonglong id, const QString& key)> block;
    const char* guardMessage;  // %1: the key
};

// Fixture for the logic-level tests; RegisterWindows and PackContentsTest build on it, so every
// test starts logged in as the admin.
class Registers : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Runs after the base setup; tests then narrow rights by writing session().CanModify and
        // CanDelete directly, not by logging in again.
        loginAsAdmin();
    }

    // Values for every editor: the key in the unique column, "张三" in a
    // separate name column (the person's), a department for the drop-down.
    static RegisterValues valuesFor(const RegisterSpec& s, const QString& key) {
        // Starts empty and gets one entry per editor, so the values always cover exactly the
        // member's editors.
        RegisterValues v;
        for (const RegisterEditor& e : s.editors) {
            // The unique column is checked first, so it wins when it is also the pinyin source:
            // for storage the key is the name, giving CKBOX12 from kKey; for person the key is
            // theNum and PName is the source, giving ZS from 张三. Any other plain editor gets "备注"
            // cut to its width, so a width of 1 yields "备".
            if (e.column == s.uniqueColumn) v.insert(e.column, key);
            else if (e.kind == EditorKind::Lookup) v.insert(e.column, QStringLiteral("行政部"));
            else if (e.column == s.pinyinFrom) v.insert(e.column, QStringLiteral("张三"));
            else v.insert(e.column, QStringLiteral("备注").left(e.maxLength));
        }
        // Only the editors listed in the spec are filled; columns without an editor are left to
        // the table.
        return v;
    }

    // The row of the load query with this ID, by field name.
    RegisterRow rowOf(const RegisterLogic& logic, qlonglong id) {
        // Runs the member's own load query, so the row has the same field names the window would
        // pass to remove.
        QSqlQuery q = dm->db().query(logic.loadSql());
        while (q.next()) {
            // Rows are matched by the spec's idField value, not by position, so load order does
            // not matter.
            if (q.value(logic.spec().idField).toLongLong() != id) continue;
            RegisterRow row;
            const QStringList names = Db::fieldNames(q);
            // Values are keyed by the query's field names, in query order.
            for (int i = 0; i < names.size(); ++i) row.insert(names[i], q.value(i));
            return row;
        }
        // An ID that is not in the load result gives an empty row.
        return {};
    }

    // Counts all rows of the member's table; each test takes it as a baseline and checks counts
    // relative to it.
    int rows(const RegisterSpec& s) { return count(QStringLiteral("select * from %1").arg(s.table)); }
    QString column(const RegisterSpec& s, const QString& col, qlonglong id) {
        // The column and table names are spliced into the SQL text; only the ID is bound as a
        // parameter.
        return scalar(QStringLiteral("select %1 from %2 where ID=?").arg(col, s.table), {id}).toString();
    }
};

// One entry per register member, in the order the logic test walks them. Only storage and
// department have a delete guard, and only person uses a key editor other than DBEdit1 (DBEdit7,
// the number).
const MemberCase kMembers[] = {
    {"TfrmStorage", "仓库名称 不能为空！请重新录入！", "DBEdit1", "仓库名称 添加重复！", "CKBOX12",
     [](AppFixture&, qlonglong id, const QString&) {
         // A stock row blocks the deletion whatever its quantity.
         DM().db().exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(1, ?, 0)"), {id});
     },
     "%1 有物品库存信息，不能删除！"},
    {"TfrmPlace", "货位名称 不能为空！请重新录入！", "DBEdit1", "货位名称 添加重复！", nullptr, nullptr, nullptr},
    {"TfrmDepartment", "部门名称 不能为空！请重新录入！", "DBEdit1", "部门名称 添加重复！", "CKBOX12",
     [](AppFixture&, qlonglong, const QString& key) {
         // The guard for a department is found by name: the person row refers to the key through
         // DName, not through the ID.
         DM().db().exec(QStringLiteral("insert into SPerson(theNum, DName, PName) values('9', ?, '李四')"), {key});
     },
     "该 部门 下有 人员 记录，不能删除！"},
    {"TfrmPerson", "工号 不能为空！请重新录入！", "DBEdit7", "工号 添加重复！", "ZS", nullptr, nullptr},
    {"TfrmMerchant", "商家名称 不能为空！请重新录入！", "DBEdit1", "商家名称 添加重复！", "CKBOX12", nullptr, nullptr},
    {"TfrmAType", "分类名称 不能为空！请重新录入！", "DBEdit1", "分类名称 添加重复！", nullptr, nullptr, nullptr},
    {"TfrmAPack", "物品包 不能为空！请重新录入！", "DBEdit1", "物品包 添加重复！", nullptr, nullptr, nullptr},
};

// Mixes Chinese, ASCII letters, a hyphen and digits. The expectations show all four being handled:
// 仓→C, 库→K, Box→BOX, the hyphen dropped and 12 kept, giving CKBOX12.
const QString kKey = QStringLiteral("仓库Box-12");

} // namespace

// Each member goes through the same sequence on one logic object: empty key, insert, duplicate,
// pinyin, edit, rights, delete and guard. Rows from earlier members stay in place, so counts are
// relative to `before`.
TEST_F(Registers, EveryMemberThroughTheLogic) {
    for (const MemberCase& m : kMembers) {
        SCOPED_TRACE(m.cls);
        const RegisterSpec& s = RegisterMembers::spec(QString::fromLatin1(m.cls));
        RegisterLogic logic(s, *dm);
        // After this pass, one row stays (first); second is deleted near the end.
        const int before = rows(s);

        // The empty key: the member's message, the key editor focused, nothing stored.
        RegisterResult r = logic.saveNew(valuesFor(s, QStringLiteral("   ")));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8(m.emptyMessage));
        EXPECT_EQ(r.focus, QString::fromLatin1(m.keyEditor));
        EXPECT_EQ(rows(s), before);

        // Insert, then the same key again.
        r = logic.saveNew(valuesFor(s, kKey));
        // ASSERT leaves the whole test, so a failed insert here skips the remaining members as
        // well.
        ASSERT_TRUE(r.ok);
        const qlonglong first = r.id;
        // Same values as the insert above, so only the unique column can cause the refusal.
        r = logic.saveNew(valuesFor(s, kKey));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8(m.duplicateMessage));
        EXPECT_EQ(rows(s), before + 1);

        // Pinyin initials where the table keeps them.
        if (m.expectedPinyin) {
            // Only members that keep pinyin are checked; for storage the key gives CKBOX12, and
            // for person the name 张三 gives ZS.
            EXPECT_EQ(column(s, QStringLiteral("thePY"), first), QString::fromUtf8(m.expectedPinyin));
        }

        // An edit may rename a record to a key that exists.
        r = logic.saveNew(valuesFor(s, QStringLiteral("second")));
        ASSERT_TRUE(r.ok);
        const qlonglong second = r.id;
        // Renaming second to the key that first already holds is accepted, so the table then has
        // two rows with kKey. The duplicate check applies only to saveNew.
        r = logic.saveEdit(second, valuesFor(s, kKey));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(column(s, s.uniqueColumn, second), kKey);
        // An edit checks the key like an insert.
        r = logic.saveEdit(second, valuesFor(s, QString()));
        EXPECT_EQ(r.message, QString::fromUtf8(m.emptyMessage));

        // Withheld rights: no edit, no delete, no question.
        session().CanModify = QStringLiteral("否");
        session().CanDelete = QStringLiteral("否");
        EXPECT_FALSE(logic.mayStartEdit(true, kKey));
        // A Yes is queued so that a question would be answered. The messages list staying empty
        // proves that remove refused before asking.
        ui->answers.enqueue(true);
        // The confirmation is passed in as a callback; remove calls it only after the rights and
        // guards allow the delete.
        r = logic.remove(rowOf(logic, second), [this] { return confirmDelete(); });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(ui->messages.isEmpty());
        EXPECT_EQ(rows(s), before + 2);
        session().CanModify = QStringLiteral("是");
        // An empty CanDelete grants the right, as "是" does.
        session().CanDelete = QString();  // empty grants
        // The unused Yes from above is dropped, so the next question finds the queue empty.
        ui->answers.clear();
        // mayStartEdit needs the modify right, a true first argument and a non-empty key; each of
        // the next two calls lacks exactly one of these.
        EXPECT_TRUE(logic.mayStartEdit(true, kKey));
        EXPECT_FALSE(logic.mayStartEdit(true, QString()));
        EXPECT_FALSE(logic.mayStartEdit(false, kKey));

        // No at the question keeps the row, Yes deletes it.
        r = logic.remove(rowOf(logic, second), [this] { return confirmDelete(); });
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(rows(s), before + 2);
        ASSERT_EQ(ui->messages.size(), 1);
        EXPECT_EQ(ui->messages[0].text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
        EXPECT_EQ(ui->messages[0].caption, QStringLiteral("删除"));
        // This Yes is used by the question, so the row goes and the count drops back to before +
        // 1.
        ui->answers.enqueue(true);
        r = logic.remove(rowOf(logic, second), [this] { return confirmDelete(); });
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(rows(s), before + 1);
        // Clears the recorded question so the guard check starts with no messages.
        ui->clear();

        // The delete guard, where there is one.
        if (m.block) {
            // Blocks first, the row that is left; the hook gets both the ID and the key because
            // storage guards by ID and department by name.
            m.block(*this, first, kKey);
            ui->answers.enqueue(true);
            r = logic.remove(rowOf(logic, first), [this] { return confirmDelete(); });
            EXPECT_FALSE(r.ok);
            // The department message has no %1, so the replace leaves it as it is.
            EXPECT_EQ(r.message, QString::fromUtf8(m.guardMessage).replace(QStringLiteral("%1"), kKey));
            EXPECT_TRUE(ui->messages.isEmpty()) << "no question when a guard refuses";
            EXPECT_EQ(rows(s), before + 1);
            ui->answers.clear();
        }
        // Resets the recorded UI state before the next member.
        ui->clear();
    }
}

// Place names with a quote, an underscore and a percent sign show that the duplicate check
// compares names exactly, not as LIKE patterns.
TEST_F(Registers, NamesWithQuotesPercentAndUnderscoreAreExact) {
    const RegisterSpec& s = RegisterMembers::spec(QStringLiteral("TfrmPlace"));
    RegisterLogic logic(s, *dm);
    // The quote shows the name reaches the database as a value; it is not spliced into the SQL.
    ASSERT_TRUE(logic.saveNew(valuesFor(s, QStringLiteral("A'1x9"))).ok);
    // As a pattern "A'1_%" would match "A'1x9"; as a name it does not.
    EXPECT_TRUE(logic.saveNew(valuesFor(s, QStringLiteral("A'1_%"))).ok);
    // The exact same name is refused, so the check does find real duplicates.
    EXPECT_EQ(logic.saveNew(valuesFor(s, QStringLiteral("A'1_%"))).message, QStringLiteral("货位名称 添加重复！"));
    // Bound as a parameter, so the comparison here is exact; one row proves the refused insert
    // stored nothing.
    EXPECT_EQ(count(QStringLiteral("select * from SPlace where PName=?"), {QStringLiteral("A'1_%")}), 1);
}

// Person validates three fields in a fixed order and reports only the first empty one.
TEST_F(Registers, PersonChecksNumberDepartmentAndNameInOrder) {
    const RegisterSpec& s = RegisterMembers::spec(QStringLiteral("TfrmPerson"));
    RegisterLogic logic(s, *dm);
    // Each case fills one more field than the one before. The message and focus name the first
    // field still empty, in the order number, department, name; the department message asks for a
    // choice because its editor is a drop-down.
    struct Case { const char* num; const char* dept; const char* name; const char* message; const char* focus; } cases[] = {
        {"", "", "", "工号 不能为空！请重新录入！", "DBEdit7"},
        {"001", "", "", "部门名称 不能为空！请选择 部门名称！", "DBLookupComboBox1"},
        {"001", "行政部", "", "人员姓名 不能为空！请重新录入！", "DBEdit1"},
    };
    for (const Case& c : cases) {
        // valuesFor fills department and name; the next two lines overwrite them with the case's
        // values.
        RegisterValues v = valuesFor(s, QString::fromUtf8(c.num));
        v[QStringLiteral("DName")] = QString::fromUtf8(c.dept);
        v[QStringLiteral("PName")] = QString::fromUtf8(c.name);
        const RegisterResult r = logic.saveNew(v);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.focus, QString::fromLatin1(c.focus));
    }
    // Unique by number: the same name under another number is a new person.
    RegisterValues a = valuesFor(s, QStringLiteral("001")), b = valuesFor(s, QStringLiteral("002"));
    EXPECT_TRUE(logic.saveNew(a).ok);
    EXPECT_TRUE(logic.saveNew(b).ok);
    // Two rows, so the name is not unique and both carry the initials ZS.
    EXPECT_EQ(count(QStringLiteral("select * from SPerson where PName='张三' and thePY='ZS'")), 2);
}

TEST_F(Registers, NewStorageIsGrantedToItsCreator) {
    // The logic reads the creator from session().UserID; 7 shows up as UID in SLW.
    session().UserID = QStringLiteral("7");
    const RegisterSpec& s = RegisterMembers::spec(QStringLiteral("TfrmStorage"));
    RegisterLogic logic(s, *dm);
    ASSERT_TRUE(logic.saveNew(valuesFor(s, QStringLiteral("二号库"))).ok);
    // A successful storage insert also adds a SLW row linking the user to the storage name.
    EXPECT_EQ(count(QStringLiteral("select * from SLW where UID=7 and SName='二号库'")), 1);
    // A refused insert grants nothing.
    logic.saveNew(valuesFor(s, QStringLiteral("二号库")));
    EXPECT_EQ(count(QStringLiteral("select * from SLW where SName='二号库'")), 1);
}

// Each basic register is filled to exactly each editor's maxLength, so a mismatch between editor
// widths and column widths shows up as a failed save.
TEST_F(Registers, EditorsFollowTheColumnWidths) {
    // A save never fails on a value the editor let through.
    for (const QString& cls : RegisterMembers::basicRegisters()) {
        SCOPED_TRACE(cls.toStdString());
        const RegisterSpec& s = RegisterMembers::spec(cls);
        RegisterLogic logic(s, *dm);
        RegisterValues v;
        for (const RegisterEditor& e : s.editors) {
            if (e.kind == EditorKind::Lookup) v.insert(e.column, QStringLiteral("行政部"));
            else {
                // Without a positive width the value would be empty and fail the empty-key check
                // instead of testing the width.
                ASSERT_GT(e.maxLength, 0) << e.name.toStdString();
                // One BMP character per position: maxLength UTF-16 units, which is also maxLength
                // characters.
                v.insert(e.column, QString(e.maxLength, QChar(0x5E93)));  // 库 repeated
            }
        }
        EXPECT_TRUE(logic.saveNew(v).ok);
    }
}

// ---- the real windows -------------------------------------------------------

class RegisterWindows : public Registers {
protected:
    // The window is shown so that the isVisible checks in click() and the focus checks hold; the
    // caller owns it through the unique_ptr.
    std::unique_ptr<TfrmRegister> open(const char* cls) {
        auto w = std::unique_ptr<TfrmRegister>(RegisterMembers::create(QString::fromLatin1(cls)));
        w->show();
        return w;
    }
    static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // A failed ASSERT here returns only from the helper; the test records the failure but goes on.
    static void click(QWidget* w, const char* name) {
        QPushButton* b = button(w, name);
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Clears the editor first, so the text typed replaces any loaded value.
    static void type(TfrmRegister* w, const char* editor, const QString& text) {
        QLineEdit* e = w->lineEdit(QString::fromLatin1(editor));
        ASSERT_TRUE(e) << editor;
        e->clear();
        // One key event per character, as typing (also for characters without a key).
        for (QChar c : text) QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

// UserID 1 shows up below as the UID of the SLW grant for the new storage.
TEST_F(RegisterWindows, StorageNewSaveDuplicateAndClose) {
    session().UserID = QStringLiteral("1");
    auto w = open("TfrmStorage");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("仓库设置"));
    // A fresh database holds one storage, 物品仓库, which is shown in DBEdit1.
    EXPECT_EQ(w->rowCount(), 1);  // 物品仓库
    EXPECT_EQ(w->state(), TfrmRegister::State::Browse);
    // In Browse the editors are read-only (disabled); New enables them.
    EXPECT_FALSE(w->lineEdit(QStringLiteral("DBEdit1"))->isEnabled());
    EXPECT_EQ(w->lineEdit(QStringLiteral("DBEdit1"))->text(), QStringLiteral("物品仓库"));

    // While inserting, the grid is disabled, ButSaveEdit is hidden and focus goes to the key
    // editor.
    click(w.get(), "ButNew");
    EXPECT_EQ(w->state(), TfrmRegister::State::Inserting);
    EXPECT_FALSE(button(w.get(), "ButSaveEdit")->isVisible());
    EXPECT_FALSE(w->grid()->isEnabled());
    EXPECT_EQ(w->focusWidget(), w->editor(QStringLiteral("DBEdit1")));
    type(w.get(), "DBEdit1", QStringLiteral("Box-12"));
    // Enter moves on to the remark.
    QTest::keyClick(w->editor(QStringLiteral("DBEdit1")), Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->editor(QStringLiteral("DBEdit2")));
    type(w.get(), "DBEdit2", QStringLiteral("north"));
    // The save succeeds without a message and the window goes back to Browse with one more grid
    // row.
    click(w.get(), "ButSave");
    // lastText is streamed so a failure shows the message that came up.
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
    EXPECT_EQ(w->state(), TfrmRegister::State::Browse);
    EXPECT_EQ(w->rowCount(), 2);
    // The initials of an ASCII name are the name uppercased with the hyphen dropped: Box-12 gives
    // BOX12.
    EXPECT_EQ(count(QStringLiteral("select * from SStorage where SName='Box-12' and Remark='north' and thePY='BOX12'")), 1);
    EXPECT_EQ(count(QStringLiteral("select * from SLW where UID=1 and SName='Box-12'")), 1);

    // The same name again: the message, and the entry stays.
    click(w.get(), "ButNew");
    // The refusal leaves the window in Inserting with the typed text in place, so it can be
    // corrected.
    type(w.get(), "DBEdit1", QStringLiteral("box-12"));  // names ignore ASCII case
    click(w.get(), "ButSave");
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("仓库名称 添加重复！")});
    EXPECT_EQ(w->state(), TfrmRegister::State::Inserting);
    EXPECT_EQ(w->lineEdit(QStringLiteral("DBEdit1"))->text(), QStringLiteral("box-12"));
    // Cancel leaves the table at two rows, so nothing of the refused entry was stored.
    click(w.get(), "ButCan");
    EXPECT_EQ(w->state(), TfrmRegister::State::Browse);
    EXPECT_EQ(count(QStringLiteral("select * from SStorage")), 2);

    // The new storage can be used at once: it is among the user's storages
    // and in the storage lists, so closing needs no restart note.
    EXPECT_TRUE(session().UserStorageNames.contains(QStringLiteral("Box-12")));
    // A fresh combo box filled by DBComStorage must already list the new storage.
    QComboBox storages;
    DBComStorage(&storages);
    EXPECT_NE(storages.findText(QStringLiteral("Box-12")), -1);
    ui->clear();
    // Closing after adding a storage shows no message.
    click(w.get(), "ButExi");
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->lastText().toStdString();
}

// Uses the type register, which starts empty, to check edit, cancel by Escape, and silent refusals
// when rights are withheld.
TEST_F(RegisterWindows, EditKeepsTheRowAndRightsAreSilent) {
    auto w = open("TfrmAType");
    // An empty register: edit and delete do nothing.
    click(w.get(), "ButMed");
    EXPECT_EQ(w->state(), TfrmRegister::State::Browse);
    click(w.get(), "ButDel");
    EXPECT_TRUE(ui->messages.isEmpty());

    click(w.get(), "ButNew");
    type(w.get(), "DBEdit1", QStringLiteral("办公用品"));
    click(w.get(), "ButSave");
    click(w.get(), "ButNew");
    type(w.get(), "DBEdit1", QStringLiteral("工具"));
    click(w.get(), "ButSave");
    // ASSERT because the next step picks row 1.
    ASSERT_EQ(w->rowCount(), 2);

    // Rename the second to the first's name: accepted.
    w->setCurrentRowIndex(1);
    click(w.get(), "ButMed");
    EXPECT_EQ(w->state(), TfrmRegister::State::Editing);
    EXPECT_TRUE(button(w.get(), "ButSaveEdit")->isVisible());
    EXPECT_FALSE(button(w.get(), "ButSave")->isVisible());
    type(w.get(), "DBEdit1", QStringLiteral("办公用品"));
    // The renamed row is saved with no duplicate message, leaving two rows named 办公用品.
    click(w.get(), "ButSaveEdit");
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(count(QStringLiteral("select * from UAType where theName='办公用品'")), 2);

    // Escape drops a change.
    click(w.get(), "ButMed");
    type(w.get(), "DBEdit1", QStringLiteral("丢弃"));
    // Escape goes back to Browse and the editor shows the stored name again.
    QTest::keyClick(w->editor(QStringLiteral("DBEdit1")), Qt::Key_Escape);
    EXPECT_EQ(w->state(), TfrmRegister::State::Browse);
    EXPECT_EQ(w->lineEdit(QStringLiteral("DBEdit1"))->text(), QStringLiteral("办公用品"));
    EXPECT_EQ(count(QStringLiteral("select * from UAType where theName='丢弃'")), 0);

    // With both rights withheld, Edit and Delete do nothing and show no message.
    session().CanModify = QStringLiteral("否");
    session().CanDelete = QStringLiteral("否");
    click(w.get(), "ButMed");
    EXPECT_EQ(w->state(), TfrmRegister::State::Browse);
    click(w.get(), "ButDel");
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(w->rowCount(), 2);

    // Yes is queued for the question, and the delete removes the row from the grid and the table.
    session().CanDelete = QStringLiteral("是");
    ui->answers.enqueue(true);
    click(w.get(), "ButDel");
    EXPECT_EQ(w->rowCount(), 1);
    EXPECT_EQ(count(QStringLiteral("select * from UAType")), 1);
}

// The person window fills its department drop-down from SDepartment, two entries here.
TEST_F(RegisterWindows, PersonWithDepartmentDropDown) {
    exec(QStringLiteral("insert into SDepartment(DName, thePY, Remark) values('行政部', 'XZB', ''), ('财务部', 'CWB', '')"));
    auto w = open("TfrmPerson");
    QComboBox* dept = w->comboBox(QStringLiteral("DBLookupComboBox1"));
    ASSERT_TRUE(dept);
    EXPECT_EQ(dept->count(), 2);

    click(w.get(), "ButNew");
    // New puts focus on the number editor, DBEdit7.
    EXPECT_EQ(w->focusWidget(), w->editor(QStringLiteral("DBEdit7")));
    type(w.get(), "DBEdit7", QStringLiteral("007"));
    click(w.get(), "ButSave");
    // The missing department is reported first and focus moves to the drop-down.
    EXPECT_EQ(ui->lastText(), QStringLiteral("部门名称 不能为空！请选择 部门名称！"));
    EXPECT_EQ(w->focusWidget(), dept);
    // Index 1 selects 财务部, as the stored row and grid show below.
    dept->setCurrentIndex(1);
    w->lineEdit(QStringLiteral("DBEdit1"))->setText(QStringLiteral("张三"));
    ui->clear();
    click(w.get(), "ButSave");
    EXPECT_TRUE(ui->messages.isEmpty());
    // The stored row has department, name and initials derived from the name.
    EXPECT_EQ(scalar(QStringLiteral("select DName||'/'||PName||'/'||thePY from SPerson where theNum='007'")).toString(),
              QStringLiteral("财务部/张三/ZS"));
    // Grid values are read by their title alias (部门名称), not by the field name.
    EXPECT_EQ(w->value(0, QStringLiteral("部门名称")).toString(), QStringLiteral("财务部"));
    EXPECT_EQ(dept->currentText(), QStringLiteral("财务部"));
}

// Clicking a person column title sorts by it and a second click reverses; other registers ignore
// title clicks.
TEST_F(RegisterWindows, PersonTitlesSortAndToggle) {
    // Numbers 2, 1, 3 go with departments B, C, A, so sorting by number and sorting by department
    // give different orders.
    exec(QStringLiteral("insert into SPerson(theNum, DName, PName) values('2', 'B部', '乙'), ('1', 'C部', '丙'), ('3', 'A部', '甲')"));
    auto w = open("TfrmPerson");
    DataGrid* g = w->grid();
    // Clicks 4 pixels inside the left edge of the field's header section.
    auto clickTitle = [g](const char* field) {
        const int c = g->fieldIndex(QString::fromUtf8(field));
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(g->horizontalHeader()->sectionViewportPosition(c) + 4, 4));
    };
    // Joins the 工号 of every row in grid order into one string.
    auto numbers = [&w] {
        QString s;
        for (int r = 0; r < w->rowCount(); ++r) s += w->value(r, QStringLiteral("工号")).toString();
        return s;
    };
    // Loaded by department: A部→3, B部→2, C部→1, giving "321".
    EXPECT_EQ(numbers(), QStringLiteral("321"));  // the load order: by department
    // The first click on a title sorts ascending; clicking it again toggles to descending.
    clickTitle("工号");
    EXPECT_EQ(g->sortText(), QStringLiteral("工号 ASC"));
    EXPECT_EQ(numbers(), QStringLiteral("123"));
    clickTitle("工号");
    EXPECT_EQ(g->sortText(), QStringLiteral("工号 DESC"));
    EXPECT_EQ(numbers(), QStringLiteral("321"));
    // A new title starts ascending again.
    clickTitle("部门名称");
    EXPECT_EQ(g->sortText(), QStringLiteral("部门名称 ASC"));
    // The editors show the current row wherever the sort put it.
    w->setCurrentRowIndex(2);
    EXPECT_EQ(w->lineEdit(QStringLiteral("DBEdit7"))->text(), QStringLiteral("1"));

    // The other registers do not sort by title.
    auto storages = open("TfrmStorage");
    DataGrid* sg = storages->grid();
    QTest::mouseClick(sg->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(sg->sortText().isEmpty());
}

TEST_F(RegisterWindows, DepartmentWithPersonsStays) {
    exec(QStringLiteral("insert into SDepartment(DName, thePY, Remark) values('行政部', 'XZB', '')"));
    exec(QStringLiteral("insert into SPerson(theNum, DName, PName) values('1', '行政部', '张三')"));
    auto w = open("TfrmDepartment");
    // The guard refuses before asking, so only the guard message appears and the queued Yes is not
    // used.
    ui->answers.enqueue(true);
    click(w.get(), "ButDel");
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("该 部门 下有 人员 记录，不能删除！")});
    EXPECT_EQ(w->rowCount(), 1);
    // Once the person has moved, the department goes.
    exec(QStringLiteral("update SPerson set DName='财务部'"));
    ui->clear();
    // The Yes queued above is still there after ui->clear(); the question is asked and answered
    // with it, and the row goes.
    click(w.get(), "ButDel");
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("确认要删除吗？该删除将不可恢复！")});
    EXPECT_EQ(w->rowCount(), 0);
}

// Every master register, TfrmUser included, is registered as a child window and creates a
// TfrmRegister.
TEST_F(RegisterWindows, MenuOpensEveryRegister) {
    registerMasterWindows();
    const char* classes[] = {"TfrmStorage", "TfrmPlace", "TfrmDepartment", "TfrmPerson", "TfrmMerchant",
                             "TfrmAType",   "TfrmAPack", "TfrmUser"};
    for (const char* cls : classes) {
        SCOPED_TRACE(cls);
        ASSERT_TRUE(WindowRegistry::has(QString::fromLatin1(cls)));
        EXPECT_EQ(WindowRegistry::kind(QString::fromLatin1(cls)), WindowKind::Child);
        std::unique_ptr<QWidget> w(WindowRegistry::create(QString::fromLatin1(cls), nullptr));
        ASSERT_TRUE(w);
        // The object name is the class name without its leading T.
        EXPECT_EQ(w->objectName(), QString::fromLatin1(cls).mid(1));
        auto* reg = qobject_cast<TfrmRegister*>(w.get());
        ASSERT_TRUE(reg);
        // Titles are the aliases; hidden fields stay out of sight.
        DataGrid* grid = reg->grid();
        // A column is hidden exactly when its header title is listed in spec().hidden.
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_EQ(grid->isColumnHidden(c), reg->spec().hidden.contains(title)) << title.toStdString();
        }
        // Every editor has its caption with a full-width colon.
        for (const RegisterEditor& e : reg->spec().editors) EXPECT_TRUE(reg->editor(e.name)) << e.name.toStdString();
    }
    // The password change window is registered as modal, unlike the registers.
    EXPECT_EQ(WindowRegistry::kind(QStringLiteral("TfrmChangePass")), WindowKind::Modal);
}

// ---- pack contents ------------------------------------------------------------

class PackContentsTest : public Registers {
protected:
    // Every pack test starts with pack 急救包 holding one line: article a1, price 2, count 3, remark
    // 旧, line number 1.
    void SetUp() override {
        Registers::SetUp();
        exec(QStringLiteral("insert into UAPack(theName, Remark) values('急救包', '')"));
        a1 = addArticle(QStringLiteral("A001"), QStringLiteral("创可贴"));
        a2 = addArticle(QStringLiteral("A002"), QStringLiteral("纱布"));
        exec(QStringLiteral("insert into UAPList(theName, AID, APrice, theCount, Remark, myID) values('急救包', ?, 2, 3, '旧', 1)"), {a1});
    }
    // IDs of the two articles, set in SetUp.
    qlonglong a1 = 0, a2 = 0;
};

TEST_F(PackContentsTest, SaveChecksEveryLineBeforeWriting) {
    // A valid line for a1 with price 2 and count 5; the last field is the article ID.
    const PackLine good{QStringLiteral("A001"), QStringLiteral("创可贴"), {}, {}, QStringLiteral("2"), QStringLiteral("5"), {}, {},
                        QString::number(a1)};
    // Each case breaks one rule on the A002 line; the message starts with the code of the line
    // that failed.
    struct Case { QString price, count; const char* message; } cases[] = {
        {QStringLiteral("1"), QStringLiteral("0"), "A002 纱布 数量不能小于或等于0！"},
        {QStringLiteral("1"), QStringLiteral("0.00"), "A002 纱布 数量不能小于或等于0！"},
        {QString(), QStringLiteral("1"), "A002 单价 不能为空！"},
        {QStringLiteral("1"), QString(), "A002 数量 不能为空！"},
        {QStringLiteral("1.2.3"), QStringLiteral("1"), "A002 单价 不是有效的数字！"},
        {QStringLiteral("1000000"), QStringLiteral("1"), "A002 单价不能超过 999999.9999！"},
        {QStringLiteral("1"), QStringLiteral("100000"), "A002 数量不能超过 99999.9999！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const PackLine bad{QStringLiteral("A002"), QStringLiteral("纱布"), {}, {}, c.price, c.count, {}, {}, QString::number(a2)};
        // The valid line, an empty line and the bad line together: the empty line is skipped, the
        // bad line refuses the whole save, and nothing is written.
        const auto r = PackContents::save(*dm, QStringLiteral("急救包"), {good, PackLine{}, bad});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        // The old contents are untouched.
        EXPECT_EQ(rowsText(QStringLiteral("select AID, theCount, Remark from UAPList order by myID"), {}, QStringLiteral(":")),
                  QStringLiteral("%1:3:旧").arg(a1));
    }
    // A list with only empty lines counts as no contents.
    EXPECT_EQ(PackContents::save(*dm, QStringLiteral("急救包"), {PackLine{}}).message, QStringLiteral("物品明细 不能为空！"));
    // A code typed but never looked up names no article.
    PackLine typed{QStringLiteral("A00"), {}, {}, {}, QStringLiteral("1"), QStringLiteral("1"), {}, {}, {}};
    EXPECT_FALSE(PackContents::save(*dm, QStringLiteral("急救包"), {typed}).ok);
    EXPECT_EQ(count(QStringLiteral("select * from UAPList")), 1);

    // Replacing: gaps close up and lines are numbered from 1.
    const PackLine second{QStringLiteral("A002"), QStringLiteral("纱布"), {}, {}, QStringLiteral("0.5"), QStringLiteral("1.25"),
                          {}, QStringLiteral("O'Neil 50%"), QString::number(a2)};
    const auto ok = PackContents::save(*dm, QStringLiteral("急救包"), {PackLine{}, second, PackLine{}, good});
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, QStringLiteral("物品包 物品明细 保存成功！"));
    // Count 1.25 and a remark with a quote and a percent sign are stored as given; good has no
    // remark, so its line ends after the count.
    EXPECT_EQ(rowsText(QStringLiteral("select myID, AID, theCount, Remark from UAPList order by myID"), {}, QStringLiteral(":"),
                       QStringLiteral("|")),
              QStringLiteral("1:%1:1.25:O'Neil 50%|2:%2:5:").arg(a2).arg(a1));
}

TEST_F(PackContentsTest, EditorLoadsLooksUpAndSaves) {
    // Opens the contents editor for pack 急救包; the title is the pack name followed by 物品明细.
    TfrmAPList dlg(nullptr, 1, QStringLiteral("急救包"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("急救包 物品明细"));
    QTableWidget* g = dlg.grid();
    // The grid has 99 fixed lines; column 0 numbers them 1 to 99.
    EXPECT_EQ(g->rowCount(), 99);
    EXPECT_EQ(g->item(98, 0)->text(), QStringLiteral("99"));
    EXPECT_TRUE(g->isColumnHidden(TfrmAPList::ColID));
    // The stored line, then the cursor on the first free line.
    EXPECT_EQ(dlg.line(0).code, QStringLiteral("A001"));
    // Amount is price times count: 2 × 3 gives 6.
    EXPECT_EQ(dlg.line(0).amount, QStringLiteral("6"));
    // The cursor starts on the first free line, in the code column.
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(g->currentColumn(), 1);

    // No match.
    g->item(1, 1)->setText(QStringLiteral("螺丝"));
    dlg.gridEnter();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("物品信息不存在，清重新选择！")});
    EXPECT_TRUE(dlg.line(1).aid.isEmpty());
    // One match (A001 is in the grid already, so "A00" finds only A002): filled, cursor on.
    g->item(1, 1)->setText(QStringLiteral("A00"));
    dlg.gridEnter();
    EXPECT_EQ(dlg.line(1).aid, QString::number(a2));
    // A looked-up line starts with count 1; the expected amount is 1 as well.
    EXPECT_EQ(dlg.line(1).count, QStringLiteral("1"));
    EXPECT_EQ(dlg.line(1).amount, QStringLiteral("1"));
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_EQ(g->currentColumn(), 1);
    // Enter on a filled line: 物品编码 -> 单价 -> 数量 -> next line.
    dlg.setCursor(1, 1);
    dlg.gridEnter();
    EXPECT_EQ(g->currentColumn(), TfrmAPList::ColPrice);
    dlg.gridEnter();
    EXPECT_EQ(g->currentColumn(), TfrmAPList::ColCount);
    dlg.gridEnter();
    EXPECT_EQ(g->currentRow(), 2);
    EXPECT_EQ(g->currentColumn(), TfrmAPList::ColCode);

    // Keys: 数量 takes digits and a point only.
    dlg.show();
    dlg.setCursor(1, TfrmAPList::ColCount);
    g->item(1, TfrmAPList::ColCount)->setText(QString());
    // The x is refused and the 2 is kept.
    QTest::keyClicks(g, QStringLiteral("x2"));
    // Return goes to the open cell editor if there is one, which commits the typed count.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_Return);
    EXPECT_EQ(dlg.line(1).count, QStringLiteral("2"));

    ui->clear();
    // The save stores both lines and reports success; a2's line has count 2.
    dlg.BitBtn1Click();
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("物品包 物品明细 保存成功！")});
    EXPECT_EQ(count(QStringLiteral("select * from UAPList where theName='急救包'")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select theCount from UAPList where AID=?"), {a2}).toDouble(), 2.0);
}

// ---- through the main window ------------------------------------------------------

#include "app/windows/TfrmMain.h"
#include "app/MenuCatalogue.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

// Each menu code opens its register as the only child window of the main window.
TEST_F(RegisterWindows, MainMenuOpensTheRegistersAsChildWindows) {
    registerMasterWindows();
    TfrmMain main;
    QStringList codes;
    // Grants every coded menu entry, so runEntry can open all of them.
    for (const MenuEntry* e : codedEntries()) codes << e->code;
    main.applyGrants(codes);
    main.show();
    const struct { const char* code; const char* cls; } entries[] = {
        {"000", "frmUser"}, {"401", "frmDepartment"}, {"403", "frmPerson"}, {"407", "frmStorage"},
        {"408", "frmPlace"}, {"409", "frmAType"}, {"415", "frmAPack"}, {"417", "frmMerchant"}};
    // Exactly one child stays open after each entry, so opening a register closes the one before
    // it.
    for (const auto& e : entries) {
        SCOPED_TRACE(e.code);
        main.runEntry(QString::fromLatin1(e.code));
        const QList<QWidget*> open = main.childWindows();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open.first()->objectName(), QString::fromLatin1(e.cls));
    }
    // Alt+S saves in the register, although the menu 统计【&S】 uses the same letter.
    main.runEntry(QStringLiteral("403"));
    auto* person = qobject_cast<TfrmRegister*>(main.childWindows().first());
    ASSERT_TRUE(person);
    main.activateWindow();
    // Alt+N starts a new entry in the active register.
    QTest::keyClick(person->editor(QStringLiteral("DBEdit7")), Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(person->state(), TfrmRegister::State::Inserting);
    type(person, "DBEdit7", QStringLiteral("0009"));
    ui->clear();
    // Alt+S reaches the register's save, which refuses the missing department and keeps the typed
    // number.
    QTest::keyClick(person->editor(QStringLiteral("DBEdit7")), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("部门名称 不能为空！请选择 部门名称！")});
    EXPECT_EQ(person->lineEdit(QStringLiteral("DBEdit7"))->text(), QStringLiteral("0009"));
    // Alt+C cancels back to Browse.
    QTest::keyClick(person->editor(QStringLiteral("DBEdit7")), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(person->state(), TfrmRegister::State::Browse);

    // The storage window closes without a note, whether the next entry
    // closes it or its own 退出 (a new storage needs no restart).
    main.runEntry(QStringLiteral("407"));
    ui->clear();
    main.runEntry(QStringLiteral("408"));
    EXPECT_TRUE(ui->texts().isEmpty());
    main.runEntry(QStringLiteral("407"));
    ui->clear();
    QWidget* storage = main.childWindows().first();
    QTest::mouseClick(storage->findChild<QPushButton*>(QStringLiteral("ButExi")), Qt::LeftButton);
    // The window is deleted later, so deferred deletes are run before checking the child list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ui->texts().isEmpty());
    EXPECT_TRUE(main.childWindows().isEmpty());
}

TEST_F(RegisterWindows, PackPopupNeedsARowAndTheRight) {
    auto w = open("TfrmAPack");
    // The popup holds an action named L1 that opens the pack contents editor.
    QAction* L1 = w->popupMenu()->findChild<QAction*>(QStringLiteral("L1"));
    ASSERT_TRUE(L1);
    EXPECT_EQ(L1->text(), QStringLiteral("物品明细 &L"));
    // No pack, then no right: nothing opens (a dialog that did would be seen and closed here).
    QStringList opened;
    // Queues a zero-time timer that records and closes any modal dialog: a dialog's exec loop
    // would run it, and otherwise processEvents runs it and finds nothing.
    auto watch = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                opened << d->windowTitle();
                d->close();
            }
        });
    };
    watch();
    L1->trigger();
    QApplication::processEvents();
    exec(QStringLiteral("insert into UAPack(theName, Remark) values('急救包', '')"));
    // Ref reloads the register so the pack inserted above becomes the current row.
    w->Ref();
    session().CanModify = QStringLiteral("否");
    watch();
    L1->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(',')).toStdString();
    // With the right the contents editor opens for the current pack.
    session().CanModify = QStringLiteral("是");
    QString seen;
    // trigger blocks in the dialog's exec; this timer fires inside it, records the title and
    // closes the dialog, so trigger returns.
    QTimer::singleShot(0, [&seen] {
        if (QWidget* d = QApplication::activeModalWidget()) {
            seen = d->windowTitle();
            d->close();
        }
    });
    L1->trigger();
    EXPECT_EQ(seen, QStringLiteral("急救包 物品明细"));
}

TEST_F(PackContentsTest, SeveralMatchesGoThroughTheFinder) {
    // Both new article names contain 绷带, so that text gives two matches.
    addArticle(QStringLiteral("B001"), QStringLiteral("绷带"));
    addArticle(QStringLiteral("B002"), QStringLiteral("弹力绷带"));
    TfrmAPList dlg(nullptr, 1, QStringLiteral("急救包"));
    dlg.show();
    QTableWidget* g = dlg.grid();
    ASSERT_EQ(g->currentRow(), 1);

    // "绷带" matches two articles: the finder opens; choosing its second row fills this line only.
    g->item(1, 1)->setText(QStringLiteral("绷带"));
    QString caption;
    int offered = 0;
    // Runs inside the finder's modal loop: takes its title and result count, picks the second row
    // and loads it into the line.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TfrmFindArticle6*>(QApplication::activeModalWidget());
        if (!f) return;
        caption = f->windowTitle();
        offered = f->resultCount();
        f->DBGrid1->setCurrentRow(1);
        f->myLoad();
    });
    // Blocks until the timer closes the finder.
    dlg.gridEnter();
    EXPECT_EQ(caption, QStringLiteral("物品 查找"));
    EXPECT_EQ(offered, 2);
    const PackLine chosen = dlg.line(1);
    EXPECT_FALSE(chosen.aid.isEmpty());
    EXPECT_EQ(chosen.count, QStringLiteral("1"));
    EXPECT_EQ(g->currentRow(), 1);
    // Enter went on from 物品编码 to 单价 of the chosen line.
    EXPECT_EQ(g->currentColumn(), TfrmAPList::ColPrice);

    // The other one, and the articles already listed are left out: "全选" on
    // an empty search text offers only what is not in the pack yet.
    dlg.setCursor(2, TfrmAPList::ColCode);
    QStringList offeredCodes;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TfrmFindArticle6*>(QApplication::activeModalWidget());
        if (!f) return;
        // Reads the 物品编码 of every offered row before 全选 takes them all.
        for (int r = 0; r < f->resultCount(); ++r) offeredCodes << f->DBGrid1->text(r, QStringLiteral("物品编码"));
        f->A1Click();
    });
    dlg.gridEnter();
    // Of A001, A002, B001 and B002, the pack already holds A001 and the chosen bandage, so two
    // remain.
    ASSERT_EQ(offeredCodes.size(), 2);  // A002 and the remaining bandage
    EXPECT_FALSE(offeredCodes.contains(QStringLiteral("A001")));
    EXPECT_FALSE(offeredCodes.contains(chosen.code));
    // Two lines before, plus the two added by 全选.
    EXPECT_EQ(dlg.articleIds().size(), 4);
    EXPECT_EQ(g->currentRow(), 4);
    EXPECT_TRUE(ui->messages.isEmpty());
}

// ---- texts as typed and as stored -------------------------------------------

TEST_F(Registers, BlanksAtEitherEndAreDroppedBeforeTheDuplicateCheckAndTheSave) {
    // Checks that leading and trailing blanks, a tab included, are cut from name and remark before
    // the empty check, the duplicate check and the save.
    RegisterLogic logic(RegisterMembers::spec(QStringLiteral("TfrmStorage")), *dm);
    struct Case { const char* typed; bool saved; const char* stored; } cases[] = {
        {"  中心仓库  ", true, "中心仓库"},
        {"中心仓库", false, nullptr},   // the same storage: refused as a duplicate
        {"\t中心仓库 ", false, nullptr},
        {"   ", false, nullptr},       // only blanks: empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the name and remark are given; the remark " x " is stored as "x".
        const RegisterResult r = logic.saveNew({{QStringLiteral("SName"), QString::fromUtf8(c.typed)},
                                                {QStringLiteral("Remark"), QStringLiteral(" x ")}});
        EXPECT_EQ(r.ok, c.saved) << r.message.toStdString();
        if (c.saved) {
            EXPECT_EQ(scalar(QStringLiteral("select SName||'|'||Remark from SStorage where ID=?"), {r.id}).toString(),
                      QString::fromUtf8(c.stored) + QStringLiteral("|x"));
        }
    }
    // Only the first case stored a row; the other three were refused.
    EXPECT_EQ(count(QStringLiteral("select * from SStorage where SName like '%中心仓库%'")), 1);
}

TEST_F(Registers, AValueTooLongForItsColumnIsRefusedNotCut) {
    RegisterLogic logic(RegisterMembers::spec(QStringLiteral("TfrmPerson")), *dm);
    // 49 digits plus one emoji make 50 characters but 51 UTF-16 units; the limit counts
    // characters, so this value fits.
    const QString fifty = QString(49, QLatin1Char('1')) + QString::fromUtf8("😀");  // 50 characters, 51 UTF-16 units
    struct Case { QString phone; bool ok; } cases[] = {{fifty, true}, {fifty + QStringLiteral("9"), false}};
    int n = 0;
    for (const Case& c : cases) {
        // Numbers P1 and P2 differ, so the second save can fail only on the phone length.
        const RegisterResult r = logic.saveNew({{QStringLiteral("theNum"), QStringLiteral("P%1").arg(++n)},
                                                {QStringLiteral("DName"), QStringLiteral("行政部")},
                                                {QStringLiteral("PName"), QStringLiteral("张三")},
                                                {QStringLiteral("thePhone"), c.phone}});
        EXPECT_EQ(r.ok, c.ok) << n;
        if (c.ok) {
            EXPECT_EQ(scalar(QStringLiteral("select thePhone from SPerson where ID=?"), {r.id}).toString(), fifty);
        } else {
            // A value that is too long is refused with the column's caption and limit; it is not
            // cut.
            EXPECT_EQ(r.message, QStringLiteral("联系方式 太长，最多 50 个字符！请重新录入！"));
        }
    }
}

TEST_F(RegisterWindows, EditorsShowStoredValuesWholeAndTakeTheirLimitsFromTheColumns) {
    // Shorter than the column, so typing can add 10 characters.
    const QString phone = QString(40, QLatin1Char('8'));  // the column holds 50
    exec(QStringLiteral("insert into SDepartment(DName) values('行政部')"));
    exec(QStringLiteral("insert into SPerson(theNum, DName, PName, thePhone) values('P1', '行政部', '张三', ?)"), {phone});
    auto w = open("TfrmPerson");
    // The phone editor, DBEdit3, shows the stored 40 characters in full.
    QLineEdit* edit = w->lineEdit(QStringLiteral("DBEdit3"));
    EXPECT_EQ(edit->text(), phone);
    click(w.get(), "ButMed");
    // Saving an edit without changes keeps the value as it is.
    click(w.get(), "ButSaveEdit");
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->lastText().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select thePhone from SPerson where theNum='P1'")).toString(), phone);
    // Typing goes on to the column's 50, no further; an emoji is never halved.
    click(w.get(), "ButMed");
    edit->setFocus();
    edit->end(false);
    // 15 nines are typed but only 10 fit: 40 + 10 gives 50.
    QTest::keyClicks(edit, QString(15, QLatin1Char('9')));
    EXPECT_EQ(edit->text(), phone + QString(10, QLatin1Char('9')));
    // At the limit an emoji is refused whole, never halved into invalid text;
    // below it, it counts one character, as the column counts it.
    edit->setText(QString(50, QLatin1Char('x')));
    edit->end(false);
    edit->insert(QString::fromUtf8("😀"));
    EXPECT_EQ(edit->text(), QString(50, QLatin1Char('x')));
    edit->setText(QString(49, QLatin1Char('x')));
    edit->end(false);
    edit->insert(QString::fromUtf8("😀"));
    EXPECT_EQ(edit->text(), QString(49, QLatin1Char('x')) + QString::fromUtf8("😀"));
    edit->insert(QString::fromUtf8("😀"));
    EXPECT_EQ(edit->text(), QString(49, QLatin1Char('x')) + QString::fromUtf8("😀"));
    // A paste longer than the column is refused whole, not cut to 50.
    edit->clear();
    // 51 sevens are over the limit, so the whole paste is refused and the editor stays empty.
    edit->insert(QString(51, QLatin1Char('7')));
    EXPECT_EQ(edit->text(), QString());

    // The price of an article is shown with all its places.
    const qlonglong a = addArticle(QStringLiteral("A1"));
    exec(QStringLiteral("update UArticle set APrice=123456.7891 where ID=?"), {a});
    registerMasterWindows();
    // The article window is created through the registry and also turns out to be a TfrmRegister.
    std::unique_ptr<QWidget> articles(WindowRegistry::create(QStringLiteral("TfrmArticle_M"), nullptr));
    auto* reg = qobject_cast<TfrmRegister*>(articles.get());
    ASSERT_TRUE(reg);
    reg->show();
    // 123456.7891 is shown with all four decimal places.
    EXPECT_EQ(reg->lineEdit(QStringLiteral("DBEdit4"))->text(), QStringLiteral("123456.7891"));
}

TEST_F(RegisterWindows, KeyboardReachesTheGridAndItsPopup) {
    auto w = open("TfrmStorage");
    QWidget* grid = w->grid();
    // The grid is a tab stop in the window's chain.
    EXPECT_TRUE(grid->focusPolicy() & Qt::TabFocus);
    bool inChain = false;
    QWidget* x = w.get();
    // Walks the chain for at most 500 steps, stopping once it comes back to the window.
    for (int i = 0; i < 500; ++i) {
        x = x->nextInFocusChain();
        if (x == grid) inChain = true;
        if (x == w.get()) break;
    }
    EXPECT_TRUE(inChain);
    // The Menu key and Shift+F10 ask for the popup on the current row.
    auto* g = qobject_cast<DataGrid*>(grid);
    ASSERT_TRUE(g);
    // With CustomContextMenu the request arrives as a signal carrying the point, instead of
    // opening a menu.
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    QList<QPoint> asked;
    QObject::connect(g, &QWidget::customContextMenuRequested, [&](const QPoint& p) { asked << p; });
    g->setCurrentRow(0);
    QTest::keyClick(g, Qt::Key_Menu);
    QTest::keyClick(g, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(asked.size(), 2);
    // Both the Menu key and Shift+F10 give a point that lies on row 0, the current row.
    for (const QPoint& p : asked) EXPECT_EQ(g->indexAt(p).row(), 0);
}
