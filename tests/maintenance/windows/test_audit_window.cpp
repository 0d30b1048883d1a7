// The "操作日志" window: its filter (days, user, table) and its list read a
// page at a time; on a file it says that only the network edition keeps the
// record.

#include "AppFixture.h"

#include "app/LoginService.h"
#include "maintenance/windows/AuditWindow.h"
#include "platform/PasswordHash.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableView>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class AuditWindow : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
    }
};

} // namespace

TEST_F(AuditWindow, FiltersByDaysUserAndTableAndReadsPageByPage) {
    if (!onServer()) {
        TfrmAuditLog w;
        auto* note = w.findChild<QLabel*>(QStringLiteral("NoteLabel"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().startsWith(s("操作日志只在网络版"))) << note->text().toStdString();
        EXPECT_EQ(w.findChild<QTableView*>(), nullptr);
        return;
    }
    // 250 article kinds by the administrator, one by a storekeeper.
    exec(s("insert into UAType(theName, Remark) select 'T' || g, '' from generate_series(1, 250) g"));
    exec(s("insert into SUser(UName, UPass, Remark, thePY, theM, theD, theE) values('李四', ?, '', 'LS', '是', '是', '是')"),
         {PasswordHash::hash(QString())});
    ASSERT_EQ(LoginService::attempt(s("李四"), QString(), nullptr), LoginService::Result::Ok);
    exec(s("insert into UAType(theName, Remark) values('办公用品', '')"));

    TfrmAuditLog w;
    auto* from = w.findChild<QDateEdit*>(QStringLiteral("FromDate"));
    auto* to = w.findChild<QDateEdit*>(QStringLiteral("ToDate"));
    auto* user = w.findChild<QComboBox*>(QStringLiteral("UserBox"));
    auto* table = w.findChild<QComboBox*>(QStringLiteral("TableBox"));
    ASSERT_TRUE(from && to && user && table);
    AuditModel* m = w.model();
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        QDate from, to;
        const char* user;
        const char* table;
        int firstPage;   // rows shown at once
        int all;         // rows once every page is read
        const char* newest;  // the first row's user, table and action
    } cases[] = {
        // 252: the 251 kinds and the mark of the new database's start.
        {"the table's rows of today", today.addDays(-1), today.addDays(1), "", "UAType", 200, 252, "李四 uatype 新增"},
        {"one user's", today.addDays(-1), today.addDays(1), "李四", "UAType", 1, 1, "李四 uatype 新增"},
        {"a table named in small letters", today.addDays(-1), today.addDays(1), "李四", "uatype", 1, 1,
         "李四 uatype 新增"},
        {"a user without changes", today.addDays(-1), today.addDays(1), "王五", "", 0, 0, ""},
        {"days before today", today.addDays(-30), today.addDays(-2), "", "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        from->setDate(c.from);
        to->setDate(c.to);
        user->setEditText(s(c.user));
        table->setCurrentIndex(std::max(0, table->findData(s(c.table), Qt::UserRole, Qt::MatchFixedString)));
        w.query();
        EXPECT_EQ(m->rowCount(), c.firstPage);
        while (m->canFetchMore({})) m->fetchMore({});
        EXPECT_EQ(m->rowCount(), c.all);
        if (c.all > 0)
            EXPECT_EQ(QStringList({m->index(0, 1).data().toString(), m->index(0, 5).data().toString(), m->index(0, 7).data().toString()})
                          .join(' '),
                      s(c.newest));
        // Newest first, none twice across the pages.
        QSet<QString> seen;
        for (int r = 0; r < m->rowCount(); ++r) seen.insert(m->index(r, 0).data().toString() + m->index(r, 9).data().toString());
        EXPECT_EQ(seen.size(), c.all);
    }
}
