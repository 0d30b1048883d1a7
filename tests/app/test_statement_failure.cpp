// A statement that fails by design inside a transaction, and the work around
// it goes on: on a server a failed statement would end the whole transaction,
// so such a statement runs under a savepoint of its own (Db::attempt); on a
// file the transaction goes on as it is.

#include "AppFixture.h"

#include "documents/DatabaseCheck.h"
#include "platform/Db.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class StatementFailure : public AppFixture {};

} // namespace

TEST_F(StatementFailure, ARefusedStatementLeavesTheRestOfTheWriteToCommit) {
    Db& db = dm->db();
    const qlonglong taken = scalar(s("select min(ID) from SUser")).toLongLong();
    const QString users = rowsText(s("select ID, UName from SUser order by ID"));
    // At the write's own level and in a savepoint inside it.
    for (const int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        exec(s("delete from SDepartment"));
        {
            Transaction tx(db);
            std::unique_ptr<Transaction> inner = depth == 2 ? std::make_unique<Transaction>(db) : nullptr;
            db.exec(s("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, ?, '')"), {s("仓储部"), s("CCB")});
            // A user ID that is taken: the key refuses the row.
            EXPECT_THROW(db.attempt([&] {
                             db.exec(s("INSERT INTO SUser(ID, UName, UPass) VALUES(?, ?, '')"), {taken, s("重复")});
                         }),
                         DbError);
            EXPECT_EQ(db.transactionDepth(), depth);
            db.exec(s("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, ?, '')"), {s("财务部"), s("CWB")});
            // What went through inside the attempt stays with the write.
            db.attempt([&] { db.exec(s("INSERT INTO SDepartment(DName, thePY, Remark) VALUES(?, ?, '')"), {s("后勤部"), s("HQB")}); });
            if (inner) inner->commit();
            tx.commit();
        }
        EXPECT_EQ(rowsText(s("select DName from SDepartment order by ID")), s("仓储部,财务部,后勤部"));
        EXPECT_EQ(rowsText(s("select ID, UName from SUser order by ID")), users);
    }
}

TEST_F(StatementFailure, TheCheckGoesOnPastATableTheLoginMayNotRead) {
    if (!onServer()) GTEST_SKIP() << "a database file has no logins: whoever opens it reads every table";
    // A login that may write the menu table but not read it, as an
    // administrator may set one up; every other table it may read.
    const QString role = serverDatabase + s("_reader");
    exec(s("CREATE ROLE %1 LOGIN").arg(role));
    struct DropRole {
        AppFixture* f;
        Db& db;
        QString role;
        ~DropRole() {
            db.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
            db.exec(QStringLiteral("DROP ROLE %1").arg(role));
        }
    } drop{this, dm->db(), role};
    exec(s("GRANT USAGE ON SCHEMA kelvora TO %1").arg(role));
    exec(s("GRANT SELECT ON ALL TABLES IN SCHEMA kelvora TO %1").arg(role));
    exec(s("REVOKE SELECT ON SMenu FROM %1").arg(role));
    exec(s("GRANT INSERT ON SMenu TO %1").arg(role));
    ServerConfig c = dm->db().serverConfig();
    c.user = role;
    Db reader;
    reader.openServer(c, {}, {}, true);
    // One line for the table it may not read; the other tables and the data
    // checks after it are read as ever, and find nothing.
    EXPECT_EQ(DatabaseCheck::run(reader, true).join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("数据库文件损坏：表 smenu 无法读取：数据库服务器不允许本登录用户访问这些数据（没有权限）："
                             "服务器 %1:%2 上的数据库 %3（引擎信息：ERROR:  permission denied for table smenu\n(42501)）")
                  .arg(c.host)
                  .arg(c.port)
                  .arg(c.database)
                  .toStdString());
}
