// The server's record of changes: every save, cancellation and edit of the
// program leaves rows naming the program user; the record is only ever
// appended to; check finds a stock row changed behind it; the tool prints
// it. A file keeps no record (the tool says so).

#include "AppFixture.h"
#include "SavedDocuments.h"
#include "ToolRun.h"

#include "app/LoginService.h"
#include "app/ServerAudit.h"
#include "documents/DatabaseCheck.h"
#include "documents/QueryCancel.h"
#include "documents/LineEditors.h"
#include "platform/Db.h"
#include "platform/PasswordHash.h"

#include <QDate>
#include <QSysInfo>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class Audit : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        exec(s("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values('华兴商贸', '', '', '', '', 'HXSM')"));
        article = addArticle(s("0001"), s("签字笔"));
        // A storekeeper of the main storage, who then logs in.
        exec(s("insert into SUser(UName, UPass, Remark, thePY, theM, theD, theE) values('李四', ?, '', 'LS', '是', '是', '是')"),
             {PasswordHash::hash(QString())});
        exec(s("insert into SLW(UID, SName) select ID, '物品仓库' from SUser where UName = '李四'"));
        ASSERT_EQ(LoginService::attempt(s("李四"), QString(), nullptr), LoginService::Result::Ok);
    }
    QString purchase(double quantity) {
        DocumentDraft d;
        d.kind = DocKind::CG;
        d.date = s("2024-03-07");
        d.person = s("张三");
        d.handler = s("王五");
        d.storageId = s("1");
        d.supplierId = s("1");
        d.supplierName = s("华兴商贸");
        d.lines.push_back(SavedDocuments::line(article, quantity, 2));
        return SavedDocuments::save(*dm, d);
    }
    // The record's rows after its first `after`: "table action user", in order.
    QString recordedSince(qint64 after) {
        return rowsText(s("select table_name, action, program_user from kelvora_audit order by at, xact, n offset ?"), {after}, s(" "),
                        s(","));
    }
    qint64 lastRecord() { return scalar(s("select count(*) from kelvora_audit")).toLongLong(); }
    qlonglong article = 0;
};

} // namespace

// Each step of the program leaves exactly its rows, in the order written,
// each naming the storekeeper.
TEST_F(Audit, EverySaveCancellationAndEditIsRecordedWithTheProgramUser) {
    if (!onServer()) GTEST_SKIP() << "only a server keeps the record";
    QString number;
    qlonglong line = 0;
    struct Step {
        const char* name;
        std::function<void()> run;
        const char* recorded;
    } steps[] = {
        {"purchase saved", [&] { number = purchase(3); },
         // The purchase's price becomes the article's price.
         "uin_cg INSERT 李四,uarticle UPDATE 李四,uin_cg_bill INSERT 李四,uware INSERT 李四,uwlist INSERT 李四"},
        {"line's remark edited",
         [&] {
             line = scalar(s("select ID from UIn_CG_Bill where theNum = ?"), {number}).toLongLong();
             ASSERT_TRUE(LineEdits::changeRemark(s("UIn_CG_Bill"), QString::number(line), s("急用")));
         },
         "uin_cg_bill UPDATE 李四"},
        {"line cancelled", [&] { ASSERT_TRUE(Query::cancelLine(*Query::member(s("TfrmIn_CG_Q")), QString::number(line))); },
         "uin_cg_bill UPDATE 李四,uware UPDATE 李四,uwlist INSERT 李四"},
        {"document cancelled", [&] { ASSERT_TRUE(Query::cancelDocument(*Query::member(s("TfrmIn_CG_Q")), number)); },
         "uin_cg UPDATE 李四"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        const qint64 before = lastRecord();
        st.run();
        EXPECT_EQ(recordedSince(before).toStdString(), std::string(st.recorded));
    }
    // What a change was and where it came from.
    EXPECT_EQ(rowsText(s("select old_values->>'remark', new_values->>'remark', new_values->>'thedel' from kelvora_audit "
                         "where table_name = 'uin_cg_bill' and action = 'UPDATE' order by at, xact, n")),
              s("|急用|0,急用|急用|1"));
    EXPECT_EQ(rowsText(s("select action, old_values->>'wcount', new_values->>'wcount' from kelvora_audit "
                         "where table_name = 'uware' and action <> 'LOAD' order by at, xact, n")).toStdString(),
              std::string("INSERT||3.0000,UPDATE|3.0000|0.0000"));
    const QString id = scalar(s("select ID from SUser where UName = '李四'")).toString();
    EXPECT_EQ(rowsText(s("select distinct application, server_role = session_user from kelvora_audit where program_user = '李四'")),
              s("kelvora %1@%2|true").arg(id, QSysInfo::machineHostName()));
    // Everything the program did is accounted for.
    EXPECT_EQ(ServerAudit::unattributed(dm->db().raw()), QStringList());
}

// No client changes or removes the record, not even the owner's plain
// statements; a role without rights on it cannot even write it.
TEST_F(Audit, TheRecordIsOnlyEverAppendedTo) {
    if (!onServer()) GTEST_SKIP() << "only a server keeps the record";
    purchase(3);
    const qint64 rows = lastRecord();
    Db other;
    openAnother(other);
    const char* refused[] = {
        "update kelvora_audit set program_user = '王五'",
        "delete from kelvora_audit",
        "delete from kelvora_audit where table_name = 'uware'",
        "truncate kelvora_audit",
    };
    for (const char* st : refused) {
        SCOPED_TRACE(st);
        try {
            other.exec(s(st));
            ADD_FAILURE() << "the statement was let through";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(s("操作日志只能追加，不能修改或删除"))) << e.text().toStdString();
        }
    }
    // A login role of its own, with nothing granted on the record.
    const QString role = s("kelvora_audit_probe_%1").arg(QDateTime::currentMSecsSinceEpoch());
    other.exec(s("create role %1").arg(role));
    other.exec(s("begin"));
    other.exec(s("set local role %1").arg(role));
    for (const char* st : {"select count(*) from kelvora_audit", "insert into kelvora_audit(table_name, action) values('uware', 'LOAD')"}) {
        SCOPED_TRACE(st);
        other.exec(s("savepoint probe"));
        EXPECT_THROW(other.exec(s(st)), DbError);
        other.exec(s("rollback to savepoint probe"));
    }
    other.exec(s("rollback"));
    other.exec(s("drop role %1").arg(role));
    EXPECT_EQ(lastRecord(), rows);
    // The purchase's header, line, stock and ledger rows and the article's new price.
    EXPECT_EQ(count(s("select 1 from kelvora_audit where program_user = '李四'")), 5);
}

// A stock row or a ledger row written with the record's trigger switched off
// (the owner can) is named by check; a change the record holds is not.
TEST_F(Audit, CheckNamesStockAndLedgerRowsChangedBehindTheRecord) {
    if (!onServer()) GTEST_SKIP() << "only a server keeps the record";
    purchase(3);
    EXPECT_EQ(ServerAudit::unattributed(dm->db().raw()), QStringList());
    const qlonglong stock = scalar(s("select ID from UWare where AID = ?"), {article}).toLongLong();
    const qlonglong ledger = scalar(s("select ID from UWList where AID = ?"), {article}).toLongLong();
    exec(s("alter table UWare disable trigger kelvora_audit"));
    exec(s("update UWare set WCount = 5 where ID = ?"), {stock});
    exec(s("alter table UWare enable trigger kelvora_audit"));
    exec(s("alter table UWList disable trigger kelvora_audit"));
    exec(s("update UWList set theIn = 5 where ID = ?"), {ledger});
    exec(s("alter table UWList enable trigger kelvora_audit"));
    const QStringList problems = ::DatabaseCheck::run(dm->db(), false);
    EXPECT_TRUE(problems.contains(s("表 UWare（库存）中有 1 行的最后一次改动没有记入操作日志（ID %1），它们是绕过本程序改动的").arg(stock)))
        << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.contains(s("表 UWList（库存流水）中有 1 行的最后一次改动没有记入操作日志（ID %1），它们是绕过本程序改动的").arg(ledger)))
        << problems.join('\n').toStdString();
    // Put back through a recorded change, the stock row is accounted for again.
    exec(s("update UWare set WCount = 3 where ID = ?"), {stock});
    const QStringList after = ServerAudit::unattributed(dm->db().raw());
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after.first().startsWith(s("表 UWList"))) << after.first().toStdString();
}

// The tool prints the record of the days asked for, filtered by user and
// table, tab-separated; a file has none, and bad arguments change nothing.
TEST_F(Audit, TheToolPrintsTheRecordOfTheDays) {
    const QString dir = folder.path();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    struct Refusal {
        QStringList args;
        int code;
        const char* says;
    } refusals[] = {
        {{"audit", dir, "--from", today}, 2, "须用 --from 和 --to 给出日期范围。"},
        {{"audit", dir, "--from", "2024-13-01", "--to", today}, 2, "--from 与 --to 须为 YYYY-MM-DD 形式的日期。"},
        {{"audit", dir, "--from", tomorrow, "--to", yesterday}, 1, "起始日期晚于结束日期，请检查 --from 与 --to。"},
        {{"audit", dir, "--from", today, "--to", today, "--table", "UNone"}, 1, "操作日志中没有表 UNone。"},
        {{"audit", dir, "--from", today, "--to", today, "--colour"}, 2, "无法识别的参数：--colour"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const ToolRun run = runTool(r.args);
        EXPECT_EQ(run.code, r.code);
        EXPECT_TRUE(run.err.startsWith(s(r.says))) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
    if (!onServer()) {
        const ToolRun run = runTool({"audit", dir, "--from", yesterday, "--to", tomorrow});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.startsWith(s("操作日志只在网络版（数据在数据库服务器上）中记录"))) << run.err.toStdString();
        return;
    }
    purchase(3);
    const ToolRun run = runTool({"audit", dir, "--from", yesterday, "--to", tomorrow, "--user", "李四", "--table", "uware"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QStringList lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines.at(0), s("时间\t用户\t服务器账户\t客户端地址\t应用\t表\t行ID\t操作\t原值\t新值"));
    const QString role = scalar(s("select session_user")).toString();
    const qlonglong stock = scalar(s("select ID from UWare where AID = ?"), {article}).toLongLong();
    QStringList cells = lines.at(1).split('\t');
    ASSERT_EQ(cells.size(), 10) << lines.at(1).toStdString();
    EXPECT_EQ(QDateTime::fromString(cells.takeFirst(), s("yyyy-MM-dd hh:mm:ss")).date().isValid(), true);
    EXPECT_EQ(cells, (QStringList{s("李四"), role, QString(), s("kelvora %1@%2").arg(scalar(s("select ID from SUser where UName = '李四'")).toString(), QSysInfo::machineHostName()), s("uware"),
                                  QString::number(stock), s("新增"), QString(),
                                  s("{\"id\": %1, \"aid\": %2, \"sid\": 1, \"wcount\": 3.0000}").arg(stock).arg(article)}));
    EXPECT_EQ(lines.at(2), QString());
    // Nobody else's and no other table's rows come with it.
    const ToolRun nobody = runTool({"audit", dir, "--from", yesterday, "--to", tomorrow, "--user", "王五"});
    EXPECT_EQ(nobody.out, s("时间\t用户\t服务器账户\t客户端地址\t应用\t表\t行ID\t操作\t原值\t新值\n"));
}
