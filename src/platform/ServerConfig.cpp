#include "platform/ServerConfig.h"

#include "platform/Db.h"
#include "platform/ServerUser.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

namespace {

QString decoded(const QString& s) { return QUrl::fromPercentEncoding(s.toUtf8()); }

QString encodedPart(const QString& s) {
    // Letters, digits and "-._~" stay; everything else (a "/" of a socket
    // folder, "@", ":") is percent-encoded so the URI parses back the same.
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

[[noreturn]] void refuse(const QString& why) {
    throw DbError(QStringLiteral("服务器连接地址无效：%1。格式为 postgresql://用户@主机:端口/数据库名").arg(why));
}

// Qt's driver joins its connection options with spaces after cutting them
// at every ";": a path with one cannot reach libpq whole.
void refuseSemicolon(const QString& path) {
    if (path.contains(QLatin1Char(';')))
        refuse(QStringLiteral("根证书文件的路径“%1”含有分号（;），数据库驱动无法使用它，请把证书放到路径中没有分号的文件夹").arg(path));
}

// A value for libpq's connection string: in single quotes, with a
// backslash before each backslash and single quote.
QString conninfoQuoted(QString value) {
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

bool ServerConfig::isUri(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

ServerConfig ServerConfig::parse(const QString& text, const QString& folder) {
    const QString uri = text.trimmed();
    if (!isUri(uri)) refuse(QStringLiteral("应以 postgresql:// 开头"));
    // scheme :// [user [: password] @] host [: port] / dbname [? params]
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z]+://(?:([^:@/?]*)(?::([^@/?]*))?@)?(\\[[0-9A-Fa-f:.]+\\]|[^:/?@\\[\\]]*)(?::([^/?]*))?(?:/([^?]*))?(?:\\?(.*))?$"));
    const auto m = re.match(uri);
    if (!m.hasMatch()) refuse(QStringLiteral("无法识别（请检查 @、: 和 / 的位置）"));
    // An "@" the expression could not take as the end of user and password
    // (a password with an "@", "/" or "?" written as it is): what stands
    // before it is no host, port or database, and a message quoting those
    // would show the password.
    if (m.capturedStart(1) < 0 && uri.indexOf(QLatin1Char('@'), uri.indexOf(QLatin1String("://")) + 3) >= 0)
        refuse(QStringLiteral("无法识别（请检查 @、: 和 / 的位置；密码中的 @、/、? 要写成 %40、%2F、%3F）"));
    ServerConfig c;
    c.user = decoded(m.captured(1));
    c.password = decoded(m.captured(2));
    c.host = decoded(m.captured(3));
    if (c.host.startsWith(QLatin1Char('['))) c.host = c.host.mid(1, c.host.size() - 2);
    const QString port = m.captured(4);
    c.database = decoded(m.captured(5));
    const QString params = m.captured(6);
    if (!params.isEmpty()) {
        for (const QString& pair : params.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const QString value = decoded(pair.section(QLatin1Char('='), 1));
            if (key == QLatin1String("host")) c.host = value;
            else if (key == QLatin1String("port")) {
                if (!port.isEmpty()) refuse(QStringLiteral("端口写了两次"));
                c.port = 0;
                bool ok = false;
                const int p = value.toInt(&ok);
                if (!ok || p < 1 || p > 65535) refuse(QStringLiteral("端口“%1”不是 1 到 65535 之间的数").arg(value));
                c.port = p;
            } else if (key == QLatin1String("sslmode")) {
                static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                                  QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
                if (!modes.contains(value)) refuse(QStringLiteral("sslmode“%1”无效").arg(value));
                c.sslmode = value;
            } else if (key == QLatin1String("sslrootcert")) {
                if (value.isEmpty()) refuse(QStringLiteral("sslrootcert 没有写根证书文件"));
                refuseSemicolon(value);
                if (!QDir::isAbsolutePath(value) && folder.isEmpty())
                    refuse(QStringLiteral("根证书文件“%1”应写完整路径（只有 Data/server.conf 中可以写相对于该文件所在文件夹的路径）").arg(value));
                c.sslrootcert = value;
                if (!QDir::isAbsolutePath(value)) {
                    c.certFolder = QDir(folder).absolutePath();
                    refuseSemicolon(c.rootCertFile());
                }
            } else if (key == QLatin1String("password") || key == QLatin1String("passfile")) {
                refuse(QStringLiteral("连接地址中不能写密码（%1）：密码放在 ~/.pgpass 或 PGPASSFILE 指定的文件中").arg(key));
            } else if (key == QLatin1String("connect_timeout")) {
                bool ok = false;
                const int t = value.toInt(&ok);
                if (!ok || t < 1 || t > 600) refuse(QStringLiteral("connect_timeout“%1”不是 1 到 600 之间的秒数").arg(value));
                c.connectTimeout = t;
            } else {
                refuse(QStringLiteral("不支持的参数“%1”").arg(key));
            }
        }
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p < 1 || p > 65535) refuse(QStringLiteral("端口“%1”不是 1 到 65535 之间的数").arg(port));
        c.port = p;
    }
    if (c.host.isEmpty()) refuse(QStringLiteral("缺少主机名"));
    if (c.database.isEmpty()) refuse(QStringLiteral("缺少数据库名"));
    if (c.database.contains(QLatin1Char('/'))) refuse(QStringLiteral("数据库名“%1”不能含有 /").arg(c.database));
    if (c.user.isEmpty()) refuse(QStringLiteral("缺少用户名"));
    return c;
}

QString ServerConfig::passwordInFileText(const QString& file) {
    return QStringLiteral("服务器连接文件 %1 中写有密码，程序不使用它：连接文件中不能写密码。"
                          "请删去连接地址中用户名后的“:密码”，把密码写进本账户的 ~/.pgpass（或 PGPASSFILE 指定的文件），"
                          "每行“主机:端口:数据库:用户:密码”，再执行 chmod 600 ~/.pgpass，然后再试。")
        .arg(QDir::toNativeSeparators(file));
}

QString ServerConfig::fileOf(const QString& programFolder) {
    return QDir(programFolder).absoluteFilePath(QStringLiteral("Data/server.conf"));
}

ServerConfig ServerConfig::readFile(const QString& file) {
    const QString shown = QDir::toNativeSeparators(file);
    // Opened without waiting (a pipe of that name would wait for a writer for
    // ever), then taken only when it is a regular file of a few kilobytes:
    // a connection file is one line.
    constexpr qint64 largest = 16 * 1024;
    QByteArray content;
    qint64 size = 0;
    QString unsafe;
    switch (TrustedPath::readFile(file, largest, &content, &size, &unsafe)) {
    case TrustedPath::ReadResult::Ok:
        break;
    case TrustedPath::ReadResult::CannotOpen:
        throw DbError(QStringLiteral("无法读取服务器连接文件：%1").arg(shown));
    case TrustedPath::ReadResult::NotRegular:
        throw DbError(QStringLiteral("服务器连接文件不是普通文件（是文件夹、设备或管道），不能读取：%1").arg(shown));
    case TrustedPath::ReadResult::TooLarge:
        if (size < 0)
            throw DbError(QStringLiteral("服务器连接文件太大（连接文件只有一行），不是本程序的连接文件：%1").arg(shown));
        throw DbError(QStringLiteral("服务器连接文件太大（%1 字节，连接文件只有一行），不是本程序的连接文件：%2").arg(size).arg(shown));
    case TrustedPath::ReadResult::Untrusted:
        // The file names the server the password goes to: one that another
        // account could change (it, or a folder above it) could send the
        // program, and the password libpq hands over, anywhere.
        throw DbError(QStringLiteral("服务器连接文件 %1 不可信：%2。别人能改动的连接文件可以把程序连到别处，程序不使用它。"
                                     "请让这个文件和它所在的各级文件夹%3，然后再试。")
                          .arg(shown, unsafe, TrustedPath::remedy()));
    }
    QString uri;
    for (const QString& raw : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        uri = line;
        break;
    }
    if (uri.isEmpty())
        throw DbError(QStringLiteral("服务器连接文件中没有连接地址：%1").arg(QDir::toNativeSeparators(file)));
    ServerConfig c;
    try {
        c = parse(uri, QFileInfo(file).absolutePath());
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("%1（文件 %2）").arg(e.text(), QDir::toNativeSeparators(file)));
    }
    if (!c.password.isEmpty()) throw DbError(passwordInFileText(file));
    return c;
}

QString ServerConfig::uri() const {
    QString s = QStringLiteral("postgresql://") + encodedPart(user) + QLatin1Char('@');
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('/')))
        s += QLatin1Char('[') + host + QLatin1Char(']');
    else
        s += encodedPart(host);
    s += QStringLiteral(":%1/").arg(port) + encodedPart(database);
    QStringList params;
    if (!sslmode.isEmpty()) params << QStringLiteral("sslmode=") + sslmode;
    if (!sslrootcert.isEmpty()) params << QStringLiteral("sslrootcert=") + QString::fromLatin1(QUrl::toPercentEncoding(sslrootcert, "/"));
    if (connectTimeout != 10) params << QStringLiteral("connect_timeout=%1").arg(connectTimeout);
    if (!params.isEmpty()) s += QLatin1Char('?') + params.join(QLatin1Char('&'));
    return s;
}

QString ServerConfig::rootCertFile() const {
    if (sslrootcert.isEmpty()) return QString();
    if (QDir::isAbsolutePath(sslrootcert)) return QDir::cleanPath(sslrootcert);
    return QDir::cleanPath(QDir(certFolder).absoluteFilePath(sslrootcert));
}

QString ServerConfig::where() const {
    return QStringLiteral("服务器 %1:%2 上的数据库 %3").arg(host).arg(port).arg(database);
}

namespace ServerConnection {

QSqlDatabase open(const ServerConfig& c, const QString& name) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw DbError(QStringLiteral("无法连接数据库服务器：缺少 PostgreSQL 驱动（请安装 libqt6sql6-psql）。"));
    const auto refused = [&c](const QString& why) {
        return DbError(QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库 %3：%4。").arg(c.host).arg(c.port).arg(c.database, why));
    };
    if (!c.sslrootcert.isEmpty()) {
        const QString cert = c.rootCertFile();
        // A root certificate named but missing would leave a connection with
        // sslmode=require unchecked without a word: it is refused instead.
        if (cert.contains(QLatin1Char(';')))
            throw refused(QStringLiteral("根证书文件的路径 %1 含有分号（;），数据库驱动无法使用它").arg(QDir::toNativeSeparators(cert)));
        if (!QFileInfo(cert).isFile() || !QFileInfo(cert).isReadable())
            throw refused(QStringLiteral("找不到或无法读取根证书文件 %1（连接地址中的 sslrootcert）").arg(QDir::toNativeSeparators(cert)));
        // The root certificate decides which server is taken for the real one.
        const QString unsafe = TrustedPath::problem(cert);
        if (!unsafe.isEmpty())
            throw refused(QStringLiteral("根证书文件 %1 不可信：%2。请让它和它所在的各级文件夹%3")
                              .arg(QDir::toNativeSeparators(cert), unsafe, TrustedPath::remedy()));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(c.host);
    db.setPort(c.port);
    db.setDatabaseName(c.database);
    db.setUserName(c.user);
    if (!c.password.isEmpty()) db.setPassword(c.password);
    QStringList options = {QStringLiteral("connect_timeout=%1").arg(c.connectTimeout)};
    if (!c.sslmode.isEmpty()) options << QStringLiteral("sslmode=") + c.sslmode;
    if (!c.sslrootcert.isEmpty()) options << QStringLiteral("sslrootcert=") + conninfoQuoted(c.rootCertFile());
    options << QStringLiteral("application_name=kelvora");
    // The program's objects live in a schema of their own, and every
    // connection looks there and in the server's own catalogue only, from
    // its first statement on: a schema that another role of the database
    // makes under the login's name, public, or anything else on a search
    // path set for the role or the database, is never seen, let alone
    // written or run.
    options << QStringLiteral("options=-csearch_path=") + programSchema();
    // A network that goes away without a word (a cable pulled, a NAT that
    // forgets the connection) is noticed within about a minute instead of
    // the system's hours: the connection is probed after 30 s of silence,
    // and data the server has not taken within 30 s ends the statement
    // (which then fails as a lost connection). A Unix socket ignores both.
    options << QStringLiteral("keepalives=1") << QStringLiteral("keepalives_idle=30") << QStringLiteral("keepalives_interval=10")
            << QStringLiteral("keepalives_count=3") << QStringLiteral("tcp_user_timeout=30000");
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString engine = db.lastError().databaseText() + db.lastError().driverText();
        QString why, code;
        if (engine.contains(QLatin1String("no pg_hba.conf entry")) && engine.contains(QLatin1String("no encryption")))
            why = QStringLiteral("服务器只接受加密连接（TLS），请在连接地址中写 sslmode=verify-full 和服务器的根证书 sslrootcert");
        else if (engine.contains(QLatin1String("no pg_hba.conf entry")))
            why = QStringLiteral("服务器的 pg_hba.conf 中没有允许这台电脑以用户 %1 连接这个数据库的行").arg(c.user);
        else if (engine.contains(QLatin1String("certificate verify failed")))
            why = QStringLiteral("服务器的证书未通过验证（不是由根证书文件 %1 签发的，或已过期），连接已拒绝")
                      .arg(c.sslrootcert.isEmpty() ? QStringLiteral("~/.postgresql/root.crt") : QDir::toNativeSeparators(c.rootCertFile()));
        else if (engine.contains(QLatin1String("does not match host name")))
            why = QStringLiteral("服务器证书上的名称与连接地址中的主机名 %1 不符，连接已拒绝").arg(c.host);
        else if (engine.contains(QLatin1String("server does not support SSL")))
            why = QStringLiteral("服务器没有开启加密连接（TLS），而连接地址要求加密");
        else if (engine.contains(QLatin1String("root certificate file")))
            why = QStringLiteral("找不到服务器的根证书文件（请在连接地址中写 sslrootcert，或改用不验证证书的 sslmode）");
        else if (engine.contains(QLatin1String("password authentication failed")) || engine.contains(QLatin1String("no password supplied"))
            || engine.contains(QLatin1String("fe_sendauth")))
        {
            why = QStringLiteral("用户 %1 的密码不正确或未提供（密码放在 ~/.pgpass 或 PGPASSFILE 指定的文件中）").arg(c.user);
            code = QString::fromLatin1(kPasswordRefused);
        }
        else if (engine.contains(QLatin1String("does not exist")) && engine.contains(QLatin1String("database")))
            why = QStringLiteral("服务器上没有这个数据库");
        else if (engine.contains(QLatin1String("does not exist")) && engine.contains(QLatin1String("role")))
            why = QStringLiteral("服务器上没有用户 %1").arg(c.user);
        else if (engine.contains(QLatin1String("too many connections")) || engine.contains(QLatin1String("too many clients"))
                 || engine.contains(QLatin1String("connection slots are reserved")))
            why = QStringLiteral("服务器的连接数已满，请稍后再试，或请管理员调高连接数上限");
        else if (engine.contains(QLatin1String("the database system is")))
            why = QStringLiteral("服务器正在启动、关闭或恢复，请稍后再试");
        else if (engine.contains(QLatin1String("timeout")) || engine.contains(QLatin1String("could not connect"))
                 || engine.contains(QLatin1String("Connection refused")) || engine.contains(QLatin1String("No such file"))
                 || engine.contains(QLatin1String("could not translate host name")))
            why = QStringLiteral("服务器没有应答，请检查主机名、端口和网络");
        else
            why = QStringLiteral("服务器拒绝了连接（%1）").arg(engine.simplified());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(refused(why).text(), code);
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_min_messages = warning"));
    // A database an earlier program made keeps its objects in public until
    // the administrator's upgrade moves them: this connection looks there
    // alone meanwhile (the opening's checks and the upgrade's see it so).
    if (q.exec(QStringLiteral("SELECT to_regnamespace('%1') IS NULL AND to_regclass('%2.kelvora_version') IS NOT NULL")
                   .arg(programSchema(), earlierSchema())) &&
        q.next() && q.value(0).toBool())
        q.exec(QStringLiteral("SET search_path = ") + earlierSchema());
    tellUser(db);
    return db;
}

QString programSchema() { return QStringLiteral("kelvora"); }
QString earlierSchema() { return QStringLiteral("public"); }

void close(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = false;
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : params) q.addBindValue(v);
            ok = q.exec();
        }
    }
    if (!ok) {
        QString engine = q.lastError().databaseText().trimmed();
        if (engine.isEmpty()) engine = q.lastError().text().trimmed();
        if (lost(db) || lostBy(q.lastError().nativeErrorCode()))
            throw DbError(QStringLiteral("与数据库服务器 %1:%2 上的数据库 %3 的连接中断了（%4）")
                              .arg(db.hostName())
                              .arg(db.port())
                              .arg(db.databaseName(), engine.simplified()),
                          QStringLiteral("08006"));
        throw DbError(QStringLiteral("数据库服务器拒绝了语句：%1\n%2").arg(engine, sql.left(300)));
    }
    return q;
}

void begin(QSqlDatabase& db) {
    if (!db.transaction())
        throw DbError(QStringLiteral("数据库服务器无法开始事务：%1").arg(db.lastError().text()));
}

void commit(QSqlDatabase& db) {
    if (!db.commit())
        throw DbError(QStringLiteral("数据库服务器无法提交事务，未做任何改动：%1").arg(db.lastError().text()));
}

namespace {
// A value in COPY's text format: \\N for null, a backslash before the
// characters that would end a value or a row.
void appendCopyValue(QByteArray& buf, const QVariant& v) {
    if (v.isNull()) {
        buf += "\\N";
        return;
    }
    const QByteArray text = v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'f', 4) : v.toString().toUtf8();
    appendEscaped(buf, text.constData(), text.size());
}
} // namespace

pg_conn* handle(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(h.constData());
    return nullptr;
}

bool lost(const QSqlDatabase& db) {
    if (!db.isValid() || !db.isOpen()) return true;
    PGconn* c = handle(db);
    return !c || PQstatus(c) == CONNECTION_BAD;
}

bool lostBy(const QString& sqlState) {
    return sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01") || sqlState == QLatin1String("57P02")
           || sqlState == QLatin1String("57P03");
}

namespace {
PGconn* pgconn(QSqlDatabase& db, const QString& what) {
    PGconn* conn = handle(db);
    if (!conn) throw DbError(QStringLiteral("数据库服务器连接不可用，无法%1。").arg(what));
    return conn;
}
} // namespace

void appendEscaped(QByteArray& buf, const char* text, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': buf += "\\\\"; break;
        case '\n': buf += "\\n"; break;
        case '\r': buf += "\\r"; break;
        case '\t': buf += "\\t"; break;
        default: buf += c;
        }
    }
}

void copyIn(QSqlDatabase& db, const QString& table, const QStringList& columns,
            const std::function<bool(QVariantList& row)>& next) {
    QVariantList row;
    copyInText(db, table, columns, [&](QByteArray& buf) {
        row.clear();
        if (!next(row)) return false;
        for (int i = 0; i < row.size(); ++i) {
            if (i) buf += '\t';
            appendCopyValue(buf, row.at(i));
        }
        buf += '\n';
        return true;
    });
}

void copyInText(QSqlDatabase& db, const QString& table, const QStringList& columns,
                const std::function<bool(QByteArray& buf)>& fill) {
    PGconn* conn = pgconn(db, QStringLiteral("批量写入表 %1").arg(table));
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    auto serverText = [conn] { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); };
    PGresult* r = PQexec(conn, sql.constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!started) throw DbError(QStringLiteral("数据库服务器拒绝了批量写入表 %1：%2").arg(table, serverText()));
    // Ends the bulk load and collects the server's verdict; the connection is
    // then ready for the next statement (the ROLLBACK after a failure).
    auto finish = [conn](const char* abortReason) {
        PQputCopyEnd(conn, abortReason);
        QString failure;
        while (PGresult* res = PQgetResult(conn)) {
            if (PQresultStatus(res) != PGRES_COMMAND_OK && failure.isEmpty())
                failure = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            PQclear(res);
        }
        return failure;
    };
    QByteArray buf;
    buf.reserve(512 * 1024);
    bool sendFailed = false;
    try {
        while (!sendFailed) {
            if (!fill(buf)) break;
            if (buf.size() >= 256 * 1024) {
                sendFailed = PQputCopyData(conn, buf.constData(), int(buf.size())) != 1;
                buf.resize(0);
            }
        }
    } catch (...) {
        // A row the caller could not produce: the load is abandoned, not left open.
        finish("kelvora: row refused");
        throw;
    }
    if (!sendFailed && !buf.isEmpty()) sendFailed = PQputCopyData(conn, buf.constData(), int(buf.size())) != 1;
    QString failure = finish(sendFailed ? "kelvora: sending failed" : nullptr);
    if (sendFailed && failure.isEmpty()) failure = serverText();
    if (!failure.isEmpty()) throw DbError(QStringLiteral("数据库服务器拒绝了写入表 %1 的数据：%2").arg(table, failure));
}

CopyOut::CopyOut(QSqlDatabase& db, const QString& select) {
    PGconn* conn = pgconn(db, QStringLiteral("读取数据"));
    conn_ = conn;
    const QByteArray sql = QStringLiteral("COPY (%1) TO STDOUT").arg(select).toUtf8();
    PGresult* r = PQexec(conn, sql.constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_OUT;
    PQclear(r);
    if (!started) {
        done_ = true;
        throw DbError(QStringLiteral("数据库服务器拒绝了读取：%1\n%2").arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), select.left(300)));
    }
}

CopyOut::~CopyOut() {
    if (line_) PQfreemem(line_);
    if (!done_) {
        // Left before the end: the rest is read and dropped, so the connection can go on.
        auto* conn = static_cast<PGconn*>(conn_);
        char* rest = nullptr;
        while (PQgetCopyData(conn, &rest, 0) > 0) PQfreemem(rest);
        finish(false);
    }
}

void CopyOut::finish(bool report) {
    done_ = true;
    auto* conn = static_cast<PGconn*>(conn_);
    QString failure;
    while (PGresult* res = PQgetResult(conn)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK && failure.isEmpty())
            failure = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
    }
    if (report && !failure.isEmpty())
        throw DbError(QStringLiteral("数据库服务器读取数据失败：%1").arg(failure));
}

bool CopyOut::next() {
    if (done_) return false;
    if (line_) {
        PQfreemem(line_);
        line_ = nullptr;
    }
    cells_.clear();
    auto* conn = static_cast<PGconn*>(conn_);
    const int n = PQgetCopyData(conn, &line_, 0);
    if (n == -1) {
        finish(true);
        return false;
    }
    if (n < 0) {
        done_ = true;
        throw DbError(QStringLiteral("数据库服务器读取数据失败：%1").arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
    }
    // One row: values separated by tabs, ended by a newline (tabs inside values are escaped).
    qsizetype len = n;
    if (len > 0 && line_[len - 1] == '\n') --len;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= len; ++i) {
        if (i == len || line_[i] == '\t') {
            cells_.append(QByteArrayView(line_ + start, i - start));
            start = i + 1;
        }
    }
    return true;
}

bool CopyOut::isNull(int i) const { return cells_.at(i) == QByteArrayView("\\N", 2); }

QByteArrayView CopyOut::raw(int i) const { return cells_.at(i); }

QByteArray CopyOut::text(int i) const {
    const QByteArrayView v = cells_.at(i);
    if (!v.contains('\\')) return v.toByteArray();
    QByteArray out;
    out.reserve(v.size());
    for (qsizetype k = 0; k < v.size(); ++k) {
        char c = v[k];
        if (c != '\\' || k + 1 == v.size()) {
            out += c;
            continue;
        }
        c = v[++k];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default: {
            // \ooo (octal) or \xhh (hex) byte values; anything else stands for itself.
            if (c >= '0' && c <= '7') {
                int val = c - '0';
                for (int d = 0; d < 2 && k + 1 < v.size() && v[k + 1] >= '0' && v[k + 1] <= '7'; ++d) val = val * 8 + (v[++k] - '0');
                out += char(val);
            } else if (c == 'x' && k + 1 < v.size() && isxdigit(uchar(v[k + 1]))) {
                int val = 0;
                for (int d = 0; d < 2 && k + 1 < v.size() && isxdigit(uchar(v[k + 1])); ++d) {
                    const char h = v[++k];
                    val = val * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                out += char(val);
            } else {
                out += c;
            }
        }
        }
    }
    return out;
}

} // namespace ServerConnection
