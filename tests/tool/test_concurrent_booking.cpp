// Eight programs book at once into one database, each its own process with
// its own connection: a hundred documents of every kind each, against the
// same twenty articles, returning against the same loan. Afterwards the data
// adds up as if they had booked one after the other: the checks pass, every
// number of a kind is given once, the stock of every article and storage is
// the sum of its ledger and the ledger's last stock, nothing went below zero,
// no loan line has more returned than lent, and every document a client
// reported saved is there.
//
// The program folder chooses the engine (Data/server.conf: the server), so
// the same test runs on the server when the test server is there.

#include "ToolRun.h"
#include "PgTest.h"
#include "TempFolder.h"

#include "app/Schema.h"
#include "platform/Db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

enum class Engine { File, Server };

// "saved 12" -> 12 from a client's output.
int figure(const QString& out, const QString& name) {
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char(' '))) return line.mid(name.size() + 1).toInt();
    return -1;
}

class ConcurrentBooking : public ::testing::TestWithParam<Engine> {
protected:
    // The first column of the first row of a statement on the booked database.
    QVariant value(const QString& sql) {
        QSqlQuery q(connection());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    QSqlDatabase connection() { return server ? server->connection() : file.raw(); }

    TempFolder dir;
    std::unique_ptr<PgTestDatabase> server;
    Db file;
};

} // namespace

TEST_P(ConcurrentBooking, EightClientsBookingAtOnceLeaveTheStockAddingUp) {
    if (PgTest::serverRun()) GTEST_SKIP() << "runs on both engines in the file run";
    const QString program = dir.file(QStringLiteral("程序"));
    if (GetParam() == Engine::Server) {
        KELVORA_NEED_SERVER();
        server = std::make_unique<PgTestDatabase>();
        const ToolRun init = runTool({QStringLiteral("init"), program, QStringLiteral("--server"), server->uri()});
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
    } else {
        const ToolRun init = runTool({QStringLiteral("init"), program});
        ASSERT_EQ(init.code, 0) << init.err.toStdString();
    }
    const ToolRun setup = runTool({QStringLiteral("booking-client"), program, QStringLiteral("--setup")});
    ASSERT_EQ(setup.code, 0) << setup.err.toStdString();

    constexpr int clients = 8, documents = 100;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int c = 0; c < clients; ++c) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("booking-client"), program, QStringLiteral("--client"),
                                                 QString::number(c), QStringLiteral("--documents"), QString::number(documents)});
        running.push_back(std::move(p));
    }
    int saved = 0;
    for (int c = 0; c < clients; ++c) {
        QProcess& p = *running[static_cast<size_t>(c)];
        ASSERT_TRUE(p.waitForFinished(-1));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        ASSERT_EQ(p.exitCode(), 0) << "client " << c << ": " << p.readAllStandardError().toStdString();
        const int s = figure(out, QStringLiteral("saved")), r = figure(out, QStringLiteral("refused"));
        EXPECT_EQ(s + r, documents) << out.toStdString();
        // Most of them go through: the stock is ample, refusals are the rare shortage or over-return.
        EXPECT_GT(s, documents / 2) << out.toStdString();
        saved += s;
    }

    const ToolRun check = runTool({QStringLiteral("check"), program});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();

    if (!server) file.openReadOnly(program + QStringLiteral("/Data/db.edb"));
    // Every document a client saved, and the setup's three (two purchases, the shared loan).
    const QString headers[] = {QStringLiteral("USQ"),     QStringLiteral("UIn_CG"),  QStringLiteral("UOut_TH"),
                               QStringLiteral("UOut_LY"), QStringLiteral("UOut_JC"), QStringLiteral("UIn_GH"),
                               QStringLiteral("UDB"),     QStringLiteral("UOut_BS"), QStringLiteral("UIn_BY")};
    int documentsThere = 0;
    for (const QString& h : headers) {
        documentsThere += value(QStringLiteral("SELECT count(*) FROM %1").arg(h)).toInt();
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) - count(DISTINCT theNum) FROM %1").arg(h)).toInt(), 0) << h.toStdString();
    }
    EXPECT_EQ(documentsThere, saved + 3);
    // Stock: the ledger's sum, the ledger's last figure, never below zero.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM UWare w WHERE abs(w.WCount - (SELECT coalesce(sum(l.theIn - l.theOut), 0) "
                                   "FROM UWList l WHERE l.AID = w.AID AND l.SID = w.SID)) > 0.00005")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM UWare w WHERE abs(w.WCount - (SELECT l.KCCount FROM UWList l "
                                   "WHERE l.AID = w.AID AND l.SID = w.SID ORDER BY l.ID DESC LIMIT 1)) > 0.00005")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM UWare WHERE WCount < 0")).toInt(), 0);
    // Loans: never more returned than lent, and returned as the returns say.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM UOut_JC_Bill WHERE GHCount > theCount + 0.00005")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM UOut_JC_Bill b WHERE abs(b.GHCount - (SELECT coalesce(sum(r.theCount), 0) "
                                   "FROM UIn_GH_Bill r WHERE r.JYID = b.ID AND r.JYT = 'UOut_JC_Bill' AND r.theDel = 0)) > 0.00005")).toInt(), 0);
    // The shared loan's lines were returned against by several clients.
    EXPECT_GT(value(QStringLiteral("SELECT count(DISTINCT r.theNum) FROM UIn_GH_Bill r JOIN UOut_JC_Bill b ON b.ID = r.JYID "
                                   "JOIN UOut_JC h ON h.theNum = b.theNum WHERE h.Remark = '各终端共同归还'")).toInt(), clients);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ConcurrentBooking, ::testing::Values(Engine::File, Engine::Server),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return i.param == Engine::File ? std::string("File") : std::string("Server");
                         });

// A command that finds another program writing waits for it; past the wait
// it says the database is busy, in Chinese, writes nothing and exits non-zero.
TEST(BusyDatabase, ACommandPastTheWaitSaysTheDatabaseIsBusyAndWritesNothing) {
    if (PgTest::serverRun()) GTEST_SKIP() << "the embedded file's lock and busy handler (the file run has it)";
    TempFolder dir;
    const QString program = dir.file(QStringLiteral("程序"));
    Schema::createFile(program + QStringLiteral("/Data/db.edb"));
    Db other;
    other.openExisting(program + QStringLiteral("/Data/db.edb"));
    const int articles = other.scalar(QStringLiteral("SELECT count(*) FROM UArticle")).toInt();
    other.begin();
    other.exec(QStringLiteral("INSERT INTO SUnit(UName) VALUES('另一个程序')"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_BUSY_LIMIT_MS"), QStringLiteral("300"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("booking-client"), program, QStringLiteral("--setup")});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(err, QStringLiteral("数据库正忙，请稍后再试。\n"));
    other.rollback();
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM UArticle")).toInt(), articles);
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM SStorage")).toInt(), 1);
}
