// Data/server.conf: the connection URI, its checks, and what a failed
// connection tells the user.

#include "PgTest.h"
#include "ServerConfFile.h"
#include "TempFolder.h"
#include "ToolRun.h"

#include "platform/Db.h"
#include "platform/ServerConfig.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QFile>
#include <QDir>
#include <QLockFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

struct GoodUri {
    const char* uri;
    const char* user;
    const char* host;
    int port;
    const char* database;
    const char* written;  // uri() of the result
    const char* rootCert = "";  // the root certificate's file libpq is given
};

class ServerUriGood : public ::testing::TestWithParam<GoodUri> {};

TEST_P(ServerUriGood, ParsesAndWritesBack) {
    const GoodUri& g = GetParam();
    const ServerConfig c = ServerConfig::parse(QString::fromUtf8(g.uri));
    EXPECT_EQ(c.user, QString::fromUtf8(g.user));
    EXPECT_EQ(c.host, QString::fromUtf8(g.host));
    EXPECT_EQ(c.port, g.port);
    EXPECT_EQ(c.database, QString::fromUtf8(g.database));
    EXPECT_EQ(c.uri(), QString::fromUtf8(g.written));
    EXPECT_EQ(c.rootCertFile(), QString::fromUtf8(g.rootCert));
    // What uri() writes parses to the same place.
    const ServerConfig again = ServerConfig::parse(c.uri());
    EXPECT_EQ(again.host, c.host);
    EXPECT_EQ(again.port, c.port);
    EXPECT_EQ(again.database, c.database);
    EXPECT_EQ(again.sslmode, c.sslmode);
    EXPECT_EQ(again.rootCertFile(), c.rootCertFile());
}

INSTANTIATE_TEST_SUITE_P(
    Uris, ServerUriGood,
    ::testing::Values(
        GoodUri{"postgresql://kc@db.example.org:5433/kelvora", "kc", "db.example.org", 5433, "kelvora",
                "postgresql://kc@db.example.org:5433/kelvora"},
        GoodUri{"postgresql://kc@10.0.0.5/kelvora", "kc", "10.0.0.5", 5432, "kelvora", "postgresql://kc@10.0.0.5:5432/kelvora"},
        GoodUri{"postgres://kc@server/kelvora", "kc", "server", 5432, "kelvora", "postgresql://kc@server:5432/kelvora"},
        GoodUri{"  postgresql://kc@server:5432/kelvora\n", "kc", "server", 5432, "kelvora", "postgresql://kc@server:5432/kelvora"},
        GoodUri{"postgresql://kc@%2Fvar%2Frun%2Fpostgresql:5432/kelvora", "kc", "/var/run/postgresql", 5432, "kelvora",
                "postgresql://kc@%2Fvar%2Frun%2Fpostgresql:5432/kelvora"},
        GoodUri{"postgresql://kc@/kelvora?host=/tmp/pg&port=6000", "kc", "/tmp/pg", 6000, "kelvora",
                "postgresql://kc@%2Ftmp%2Fpg:6000/kelvora"},
        GoodUri{"postgresql://kc@[::1]:5432/kelvora", "kc", "::1", 5432, "kelvora", "postgresql://kc@[::1]:5432/kelvora"},
        GoodUri{"postgresql://kc:s3cret@server/kelvora?sslmode=require", "kc", "server", 5432, "kelvora",
                "postgresql://kc@server:5432/kelvora?sslmode=require"},
        GoodUri{"postgresql://%E4%BB%93%E7%AE%A1@server/%E7%89%A9%E5%93%81", "仓管", "server", 5432, "物品",
                "postgresql://%E4%BB%93%E7%AE%A1@server:5432/%E7%89%A9%E5%93%81"},
        GoodUri{"postgresql://kc@db.example.org/kelvora?sslmode=verify-full&sslrootcert=/etc/kelvora/root.crt", "kc",
                "db.example.org", 5432, "kelvora",
                "postgresql://kc@db.example.org:5432/kelvora?sslmode=verify-full&sslrootcert=/etc/kelvora/root.crt",
                "/etc/kelvora/root.crt"},
        GoodUri{"postgresql://kc@server/kelvora?sslrootcert=%2Fsrv%2FIT%20Abt%2Fca%26root.crt&sslmode=verify-ca", "kc", "server",
                5432, "kelvora", "postgresql://kc@server:5432/kelvora?sslmode=verify-ca&sslrootcert=/srv/IT%20Abt/ca%26root.crt",
                "/srv/IT Abt/ca&root.crt"},
        GoodUri{"postgresql://kc@server/kelvora?sslrootcert=/srv/%E8%AF%81%E4%B9%A6/root.crt", "kc", "server", 5432, "kelvora",
                "postgresql://kc@server:5432/kelvora?sslrootcert=/srv/%E8%AF%81%E4%B9%A6/root.crt", "/srv/证书/root.crt"}),
    [](const ::testing::TestParamInfo<GoodUri>& info) { return std::to_string(info.index); });

struct BadUri {
    const char* uri;
    const char* says;
};

class ServerUriBad : public ::testing::TestWithParam<BadUri> {};

TEST_P(ServerUriBad, RefusedWithAChineseReasonAndNoPassword) {
    const BadUri& b = GetParam();
    try {
        ServerConfig::parse(QString::fromUtf8(b.uri));
        FAIL() << "accepted " << b.uri;
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("服务器连接地址无效："))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(b.says))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QStringLiteral("geheim")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Uris, ServerUriBad,
    ::testing::Values(BadUri{"mysql://kc@server/kelvora", "应以 postgresql:// 开头"},
                      BadUri{"", "应以 postgresql:// 开头"},
                      BadUri{"postgresql://kc@server:0/kelvora", "端口“0”"},
                      BadUri{"postgresql://kc:geheim@server:70000/kelvora", "端口“70000”"},
                      BadUri{"postgresql://kc@server:54x/kelvora", "端口“54x”"},
                      BadUri{"postgresql://kc@server", "缺少数据库名"},
                      BadUri{"postgresql://kc@server/", "缺少数据库名"},
                      BadUri{"postgresql://kc@:5432/kelvora", "缺少主机名"},
                      BadUri{"postgresql://server/kelvora", "缺少用户名"},
                      BadUri{"postgresql://kc@server/kelvora?options=-c%20x", "不支持的参数“options”"},
                      BadUri{"postgresql://kc@server/kelvora?sslmode=maybe", "sslmode“maybe”无效"},
                      BadUri{"postgresql://kc@server/a/b", "不能含有 /"},
                      BadUri{"postgresql://kc@server/kelvora?sslmode=verify-full&sslrootcert=root.crt",
                             "根证书文件“root.crt”应写完整路径"},
                      BadUri{"postgresql://kc@server/kelvora?sslrootcert=", "sslrootcert 没有写根证书文件"},
                      BadUri{"postgresql://kc:geheim@server/kelvora?sslrootcert=/srv/a;sslmode=disable/root.crt",
                             "根证书文件的路径“/srv/a;sslmode=disable/root.crt”含有分号（;）"},
                      BadUri{"postgresql://kc@server/kelvora?sslrootcert=/srv/a%3Bb/root.crt", "含有分号（;）"}),
    [](const ::testing::TestParamInfo<BadUri>& info) { return std::to_string(info.index); });

TEST_F(ServerConfFile, TheFirstLineThatIsNoCommentIsTheUri) {
    const QString f = write("# 服务器\n\n  postgresql://kc@server:5433/kelvora  \npostgresql://other@x/y\n",
                            owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const ServerConfig c = ServerConfig::readFile(f);
    EXPECT_EQ(c.host, QStringLiteral("server"));
    EXPECT_EQ(c.port, 5433);
    EXPECT_EQ(c.where(), QStringLiteral("服务器 server:5433 上的数据库 kelvora"));
}

// No password in a connection file, whoever may read it: it is refused,
// saying where the password goes, and the message never repeats it.
TEST_F(ServerConfFile, APasswordInTheFileIsRefusedSayingWhereItGoes) {
    const char* lines[] = {"postgresql://kc:geheim@server/kelvora\n", "postgresql://kc:geheim@server:5433/kelvora?sslmode=require\n"};
    for (const char* line : lines) {
        for (const QFileDevice::Permissions perms : {owner, owner | QFileDevice::ReadGroup | QFileDevice::ReadOther}) {
            SCOPED_TRACE(line);
            const QString f = write(line, perms);
            try {
                ServerConfig::readFile(f);
                ADD_FAILURE() << "a password was taken from the connection file";
            } catch (const DbError& e) {
                EXPECT_EQ(e.text(), QStringLiteral("服务器连接文件 %1 中写有密码，程序不使用它：连接文件中不能写密码。"
                                                   "请删去连接地址中用户名后的“:密码”，把密码写进本账户的 ~/.pgpass（或 PGPASSFILE 指定的文件），"
                                                   "每行“主机:端口:数据库:用户:密码”，再执行 chmod 600 ~/.pgpass，然后再试。")
                                        .arg(QDir::toNativeSeparators(f)));
            }
        }
    }
    // Nor as a parameter of libpq's.
    for (const char* line : {"postgresql://kc@server/kelvora?password=geheim\n", "postgresql://kc@server/kelvora?passfile=/tmp/p\n"}) {
        const QString f = write(line, owner);
        try {
            ServerConfig::readFile(f);
            ADD_FAILURE() << line;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("连接地址中不能写密码"))) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QStringLiteral("geheim")));
        }
    }
}

TEST_F(ServerConfFile, EmptyOrBadFilesNameTheFile) {
    const QString empty = write("# nothing yet\n", owner);
    try {
        ServerConfig::readFile(empty);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("服务器连接文件中没有连接地址："))) << e.text().toStdString();
    }
    const QString bad = write("postgresql://kc@server/\n", owner);
    try {
        ServerConfig::readFile(bad);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("缺少数据库名"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QDir::toNativeSeparators(bad))) << e.text().toStdString();
    }
    EXPECT_THROW(ServerConfig::readFile(dir.path() + QStringLiteral("/none.conf")), DbError);
}

// The organisation's root certificate lies beside server.conf: a relative
// sslrootcert is taken from the file's folder, whichever folder the program
// runs in, and written back as it was written.
TEST_F(ServerConfFile, ARelativeRootCertificateIsTakenFromTheFolderOfTheFile) {
    struct Case { const char* line; const char* file; const char* written; };
    const Case cases[] = {
        {"postgresql://kc@server/kelvora?sslmode=verify-full&sslrootcert=root.crt", "/Data/root.crt",
         "postgresql://kc@server:5432/kelvora?sslmode=verify-full&sslrootcert=root.crt"},
        {"postgresql://kc@server/kelvora?sslrootcert=../certs/IT%20ca.crt", "/certs/IT ca.crt",
         "postgresql://kc@server:5432/kelvora?sslrootcert=../certs/IT%20ca.crt"},
        {"postgresql://kc@server/kelvora?sslrootcert=/etc/kelvora/root.crt", "", "postgresql://kc@server:5432/kelvora?sslrootcert=/etc/kelvora/root.crt"},
    };
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        const ServerConfig c = ServerConfig::readFile(write(QByteArray(k.line) + '\n', owner));
        const QString expected = *k.file ? dir.path() + QString::fromUtf8(k.file) : QStringLiteral("/etc/kelvora/root.crt");
        EXPECT_EQ(c.rootCertFile(), expected);
        EXPECT_EQ(c.uri(), QString::fromUtf8(k.written));
    }
    QDir::setCurrent(cwd);
}

TEST_F(ServerConfFile, ARootCertificateInAFolderWithASemicolonIsRefusedNamingTheFile) {
    TempFolder parent;
    const QString folder = parent.path() + QStringLiteral("/IT;Abt");
    QDir().mkpath(folder + QStringLiteral("/Data"));
    const QString file = folder + QStringLiteral("/Data/server.conf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("postgresql://kc@server/kelvora?sslmode=verify-full&sslrootcert=root.crt\n");
    f.close();
    try {
        ServerConfig::readFile(file);
        FAIL() << "a root certificate in a folder with a semicolon was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("服务器连接地址无效：根证书文件的路径“%1/Data/root.crt”含有分号（;），数据库驱动无法使用它，"
                                           "请把证书放到路径中没有分号的文件夹。格式为 postgresql://用户@主机:端口/数据库名（文件 %2）")
                                .arg(folder, QDir::toNativeSeparators(file)));
    }
}

// A login the administrator allows no more connections (or a server whose
// every slot is taken) is told so, not in the server's words.
TEST(ServerConnection, ALoginPastItsConnectionLimitIsTold) {
    KELVORA_NEED_SERVER();
    PgTestDatabase pg;
    ServerConfig c = pg.config();
    c.user = c.database + QStringLiteral("_full");
    QSqlQuery admin(pg.connection());
    ASSERT_TRUE(admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 0").arg(c.user)));
    try {
        ServerConnection::open(c, QStringLiteral("kelvora-test-full"));
        ADD_FAILURE() << "a login past its limit connected";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3：服务器的连接数已满，请稍后再试，或请管理员调高连接数上限。")
                                .arg(c.host)
                                .arg(c.port)
                                .arg(c.database));
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("kelvora-test-full")));
    EXPECT_TRUE(admin.exec(QStringLiteral("DROP ROLE %1").arg(c.user)));
}

// What server.conf says about TLS reaches libpq as written: the mode, and the
// root certificate's path whole, with its spaces, quotes and backslashes (the
// driver joins its options with spaces). Over the test server's Unix socket
// libpq uses no TLS, so the connection opens and shows its options.
TEST(ServerConnection, TheTlsModeAndRootCertificateReachLibpq) {
    KELVORA_NEED_SERVER();
    PgTestDatabase pg;
    TempFolder dir;
    const QString folder = dir.path() + QStringLiteral("/IT Abt's \\ 证书");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString cert = folder + QStringLiteral("/root.crt");
    QFile f(cert);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-----BEGIN CERTIFICATE-----\n");
    f.close();
    ServerConfig c = pg.config();
    c.sslmode = QStringLiteral("verify-full");
    c.sslrootcert = cert;
    {
        QSqlDatabase db = ServerConnection::open(c, QStringLiteral("kelvora-test-tls"));
        PQconninfoOption* options = PQconninfo(ServerConnection::handle(db));
        ASSERT_NE(options, nullptr);
        QMap<QString, QString> seen;
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val) seen.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        PQconninfoFree(options);
        EXPECT_EQ(seen.value(QStringLiteral("sslmode")), QStringLiteral("verify-full"));
        EXPECT_EQ(seen.value(QStringLiteral("sslrootcert")), cert);
        EXPECT_EQ(seen.value(QStringLiteral("application_name")), QStringLiteral("kelvora"));
    }
    ServerConnection::close(QStringLiteral("kelvora-test-tls"));

    // A root certificate named but missing is refused before any connection.
    c.sslrootcert = folder + QStringLiteral("/none.crt");
    try {
        ServerConnection::open(c, QStringLiteral("kelvora-test-tls"));
        ADD_FAILURE() << "a missing root certificate was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3：找不到或无法读取根证书文件 %4/none.crt（连接地址中的 sslrootcert）。")
                                .arg(c.host)
                                .arg(c.port)
                                .arg(c.database, folder));
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("kelvora-test-tls")));
}

// The tools' own connections (copy, backup, restore) tell a lost connection
// as the program's does, not as a statement the server refused.
TEST(ServerConnection, AStatementOnALostConnectionSaysSo) {
    KELVORA_NEED_SERVER();
    PgTestDatabase pg;
    QSqlDatabase db = ServerConnection::open(pg.config(), QStringLiteral("kelvora-test-lost"));
    qint64 pid = 0;
    {
        QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT pg_backend_pid()"));
        ASSERT_TRUE(q.next());
        pid = q.value(0).toLongLong();
    }
    ServerConnection::run(pg.connection(), QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pid});
    try {
        ServerConnection::run(db, QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a lost connection ran a statement";
    } catch (const DbError& e) {
        EXPECT_EQ(e.engineCode(), QStringLiteral("08006"));
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("与数据库服务器 %1:%2 上的数据库 %3 的连接中断了（")
                                            .arg(pg.config().host)
                                            .arg(pg.config().port)
                                            .arg(pg.config().database)))
            << e.text().toStdString();
    }
    db = QSqlDatabase();
    ServerConnection::close(QStringLiteral("kelvora-test-lost"));
}

} // namespace

// ---- No message about a connection repeats its password ---------------------------

namespace {

// The password and the parts of it a URI's delimiters would cut it into:
// none of them may appear in a message.
QStringList secretsOf(const QString& password) {
    QStringList out = {password};
    for (const QString& part : password.split(QRegularExpression(QStringLiteral("[/?@:#&=]")), Qt::SkipEmptyParts))
        if (part.size() >= 4) out << part;
    return out;
}

// What the user sees of a URI: the parser's refusal, or the refusal of the
// connection to what it names; "" when it connects.
QString connectionMessage(const QString& uri) {
    try {
        const ServerConfig c = ServerConfig::parse(uri);
        { QSqlDatabase db = ServerConnection::open(c, QStringLiteral("kelvora-test-secret")); }
        ServerConnection::close(QStringLiteral("kelvora-test-secret"));
        return QString();
    } catch (const DbError& e) {
        return e.text();
    }
}

struct SecretCase {
    const char* what;
    const char* uri;       // {pw}: the password; {dir}, {port}, {db}: a test server's socket folder, port and database
    const char* password;
    const char* begins;    // how the message begins
};

void expectNoSecret(const SecretCase& c, const QString& uri) {
    SCOPED_TRACE(c.what);
    const QString message = connectionMessage(uri);
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.begins))) << message.toStdString();
    for (const QString& secret : secretsOf(QString::fromUtf8(c.password)))
        EXPECT_FALSE(message.contains(secret)) << secret.toStdString() << " in: " << message.toStdString();
    // The tool's copy from that address says the same.
    TempFolder dir;
    const ToolRun run = runTool({QStringLiteral("copy"), uri, dir.file(QStringLiteral("x.edb"))});
    EXPECT_EQ(run.code, 1);
    for (const QString& secret : secretsOf(QString::fromUtf8(c.password)))
        EXPECT_FALSE(run.text().contains(secret)) << secret.toStdString() << " in: " << run.text().toStdString();
}

} // namespace

TEST(ServerConnection, NoRefusedAddressRepeatsItsPassword) {
    TempFolder nowhere;
    const SecretCase cases[] = {
        {"a port out of range", "postgresql://kc:{pw}@server:70000/kelvora", "Geheim731", "服务器连接地址无效："},
        {"a port of letters", "postgresql://kc:{pw}@server:54x/kelvora", "Geheim731", "服务器连接地址无效："},
        {"no database", "postgresql://kc:{pw}@server", "Geheim731", "服务器连接地址无效："},
        {"no host", "postgresql://kc:{pw}@:5432/kelvora", "Geheim731", "服务器连接地址无效："},
        {"no user", "postgresql://:{pw}@server/kelvora", "Geheim731", "服务器连接地址无效："},
        {"an unknown parameter", "postgresql://kc:{pw}@server/kelvora?options=x", "Geheim731", "服务器连接地址无效："},
        {"a bad sslmode", "postgresql://kc:{pw}@server/kelvora?sslmode=maybe", "Geheim731", "服务器连接地址无效："},
        {"a slash in the database", "postgresql://kc:{pw}@server/a/b", "Geheim731", "服务器连接地址无效："},
        {"an unreadable host", "postgresql://kc:{pw}@[bad/kelvora", "Geheim731", "服务器连接地址无效："},
        {"a password with a slash", "postgresql://kc:{pw}@server/kelvora", "Ge/heim731", "服务器连接地址无效："},
        {"a password starting with a slash", "postgresql://kc:{pw}@server/kelvora", "/Geheim731", "服务器连接地址无效："},
        {"a password with a question mark", "postgresql://kc:{pw}@server/kelvora", "Ge?heim731", "服务器连接地址无效："},
        {"a password with an at sign", "postgresql://kc:{pw}@server/kelvora", "Ge@heim731", "服务器连接地址无效："},
        {"a server that does not answer", "postgresql://kc:{pw}@/lager?host={dir}&port=5999", "Geheim731", "无法连接数据库服务器 "},
    };
    for (const SecretCase& c : cases)
        expectNoSecret(c, QString::fromUtf8(c.uri).replace(QStringLiteral("{pw}"), QString::fromUtf8(c.password)).replace(QStringLiteral("{dir}"), nowhere.path()));
}

TEST(ServerConnection, NoRefusedLoginRepeatsItsPassword) {
    KELVORA_NEED_SERVER();
    if (PgTest::serverRun()) GTEST_SKIP() << "runs in the file run, against the same server";
    PgTestDatabase pg;
    const ServerConfig& at = pg.config();
    // The role belongs to the whole cluster, which the suite's programs share: one at a time.
    QLockFile roleLock(QDir::temp().filePath(QStringLiteral("kelvora-test-role-kelvora_pw.lock")));
    ASSERT_TRUE(roleLock.lock());
    ServerConnection::run(pg.connection(), QStringLiteral("DROP ROLE IF EXISTS kelvora_pw"));
    ServerConnection::run(pg.connection(), QStringLiteral("CREATE ROLE kelvora_pw LOGIN PASSWORD 'richtig'"));
    qunsetenv("PGPASSFILE");
    const SecretCase cases[] = {
        {"a wrong password", "postgresql://kelvora_pw:{pw}@/{db}?host={dir}&port={port}", "Falsch731", "无法连接数据库服务器 "},
        {"a user the server does not know", "postgresql://kelvora_none:{pw}@/{db}?host={dir}&port={port}", "Geheim731", "无法连接数据库服务器 "},
        {"a database the server does not have", "postgresql://kelvora_pw:{pw}@/kelvora_no_such_db?host={dir}&port={port}", "Geheim731",
         "无法连接数据库服务器 "},
    };
    for (const SecretCase& c : cases)
        expectNoSecret(c, QString::fromUtf8(c.uri)
                              .replace(QStringLiteral("{pw}"), QString::fromUtf8(c.password))
                              .replace(QStringLiteral("{dir}"), QString::fromLatin1(QUrl::toPercentEncoding(at.host)))
                              .replace(QStringLiteral("{port}"), QString::number(at.port))
                              .replace(QStringLiteral("{db}"), at.database));
    ServerConnection::run(pg.connection(), QStringLiteral("DROP ROLE kelvora_pw"));
}

// Two programs whose writes wait for each other on a server: the server
// undoes one of them, and that one is told in Chinese that another program
// is writing at the same time, not with the server's bare message.
TEST(ServerWrites, TwoWritesWaitingForEachOtherAreToldInChinese) {
    KELVORA_NEED_SERVER();
    PgTestDatabase pg;
    ServerConnection::run(pg.connection(), QStringLiteral("CREATE SCHEMA ") + ServerConnection::programSchema());
    ServerConnection::run(pg.connection(), QStringLiteral("CREATE TABLE t(id integer PRIMARY KEY, v integer)"));
    ServerConnection::run(pg.connection(), QStringLiteral("INSERT INTO t VALUES (1, 0), (2, 0)"));
    std::atomic<int> holding{0};
    auto crossWrite = [&pg, &holding](int first, int second, QString* refusal) {
        Db db;
        bool counted = false;
        try {
            db.openServer(pg.config());
            db.begin();
            db.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = ?"), {first});
            // Both hold their first row before either asks for the other's.
            ++holding;
            counted = true;
            while (holding.load() < 2) std::this_thread::yield();
            db.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = ?"), {second});
            db.commit();
        } catch (const DbError& e) {
            if (!counted) ++holding;
            *refusal = e.text();
            db.rollback();
        }
    };
    QString one, two;
    std::thread other([&] { crossWrite(2, 1, &two); });
    crossWrite(1, 2, &one);
    other.join();
    // Exactly one of them was undone.
    EXPECT_NE(one.isEmpty(), two.isEmpty()) << one.toStdString() << " / " << two.toStdString();
    const QString told = one.isEmpty() ? two : one;
    EXPECT_TRUE(told.startsWith(QStringLiteral("另一个程序正在同时写入数据库"))) << told.toStdString();
}
