#include "app/ServerCopy.h"
#include "app/ServerAudit.h"

#include "app/Schema.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/ServerConfig.h"
#include "platform/SqlDialect.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <future>
#include <optional>

namespace ServerCopy {

QSqlDatabase& End::conn() const { return server ? *server : file->raw(); }

namespace {

using Column = ServerSchema::Column;

QString selectAll(const ServerSchema::Table& t) {
    QStringList cols;
    for (const auto& c : t.columns) cols << c.name;
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(cols.join(QStringLiteral(", ")), t.name);
}

// A number as read from either engine: a whole number or a double.
struct Number {
    bool whole = true;
    qint64 i = 0;
    double d = 0;
    double value() const { return whole ? double(i) : d; }
};

// One table's rows in ID order, value by value, read from either end
// without Qt SQL's values in between (the engine's own statement on a file,
// the bulk read on a server).
class Rows {
public:
    Rows(const End& end, const ServerSchema::Table& t) : table_(t) {
        if (end.isServer()) {
            server_.emplace(*end.server, selectAll(t));
            return;
        }
        auto* db = static_cast<sqlite3*>(end.file->handle());
        const QByteArray sql = selectAll(t).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st_, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st_);
            st_ = nullptr;
            throw DbError(QStringLiteral("读取失败：%1\n%2").arg(why, QString::fromUtf8(sql)));
        }
    }
    ~Rows() {
        if (st_) sqlite3_finalize(st_);
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // False after the last row, and on every call after that.
    bool next() {
        if (ended_) return false;
        if (server_) return (ended_ = !server_->next()) == false;
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        ended_ = true;
        if (rc == SQLITE_DONE) return false;
        throw DbError(QStringLiteral("读取表 %1 失败：%2").arg(table_.name, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st_)))));
    }
    bool isNull(int i) const { return server_ ? server_->isNull(i) : sqlite3_column_type(st_, i) == SQLITE_NULL; }
    // A text value's UTF-8 bytes.
    QByteArray text(int i) const {
        if (server_) return server_->text(i);
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        return QByteArray(p, sqlite3_column_bytes(st_, i));
    }
    Number number(int i) const {
        Number n;
        if (server_) {
            const QByteArray raw = server_->raw(i).toByteArray();
            if (table_.columns.at(i).kind == Column::Number || raw.contains('.')) {
                n.whole = false;
                n.d = std::strtod(raw.constData(), nullptr);
            } else {
                n.i = std::strtoll(raw.constData(), nullptr, 10);
            }
            return n;
        }
        if (sqlite3_column_type(st_, i) == SQLITE_INTEGER) {
            n.i = sqlite3_column_int64(st_, i);
        } else {
            n.whole = false;
            n.d = sqlite3_column_double(st_, i);
        }
        return n;
    }
    qint64 id() const { return number(0).whole ? number(0).i : qint64(number(0).d); }

private:
    const ServerSchema::Table& table_;
    std::optional<ServerConnection::CopyOut> server_;
    sqlite3_stmt* st_ = nullptr;
    bool ended_ = false;
};

// A number with four places at most and no trailing zeros ("12.5", "10",
// "-0.3"), as Money::text writes it.
QByteArray numberText(double v) {
    QByteArray s = QByteArray::number(Money::round4(v), 'f', 4);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    if (s == "-0") s = "0";
    return s;
}

// The value of a whole-number column; a fraction is refused rather than cut.
qint64 wholeValue(const Rows& r, const ServerSchema::Table& t, int i) {
    const Number n = r.number(i);
    if (n.whole) return n.i;
    if (n.d != std::floor(n.d))
        throw DbError(QStringLiteral("表 %1 的 %2 列（ID=%3）存的是小数 %4，这一列只能存整数；请先改正这个值。")
                          .arg(t.name, t.columns.at(i).name).arg(r.id()).arg(QString::fromUtf8(numberText(n.d))));
    // A real beyond 64 bits would come out as the largest or smallest whole number.
    if (!(n.d >= -9223372036854775808.0 && n.d < 9223372036854775808.0))
        throw DbError(QStringLiteral("表 %1 的 %2 列（ID=%3）存的是 %4，超出整数的范围（64 位），不能原样复制；请先改正这个值。")
                          .arg(t.name, t.columns.at(i).name).arg(r.id()).arg(QString::number(n.d, 'g', 17)));
    return qint64(n.d);
}

void copyTable(const End& from, const End& to, const ServerSchema::Table& t) {
    const int cols = int(t.columns.size());
    QStringList names;
    for (const auto& c : t.columns) names << c.name;
    Rows rows(from, t);
    if (to.isServer()) {
        ServerConnection::copyInText(*to.server, t.name, names, [&](QByteArray& buf) {
            // Rows in pieces, so the buffer is handed on at its size.
            for (int n = 0; n < 256; ++n) {
                if (!rows.next()) return n > 0;
                for (int i = 0; i < cols; ++i) {
                    if (i) buf += '\t';
                    if (rows.isNull(i)) {
                        buf += "\\N";
                        continue;
                    }
                    switch (t.columns.at(i).kind) {
                    case Column::Text: {
                        const QByteArray v = rows.text(i);
                        ServerConnection::appendEscaped(buf, v.constData(), v.size());
                        break;
                    }
                    // The number as its decimal text: no binary noise reaches numeric.
                    case Column::Number: buf += QByteArray::number(Money::round4(rows.number(i).value()), 'f', 4); break;
                    default: buf += QByteArray::number(wholeValue(rows, t, i));
                    }
                }
                buf += '\n';
            }
            return true;
        });
        return;
    }
    // Several rows per statement into a file.
    const int perStatement = std::max(1, std::min(250, 30000 / cols));
    const QString head = QStringLiteral("INSERT INTO %1(%2) VALUES").arg(t.name, names.join(QStringLiteral(", ")));
    QVariantList batch;
    int count = 0;
    auto flush = [&] {
        if (count == 0) return;
        to.file->bulkExec(head + Db::placeholders(cols, count), batch);
        batch.clear();
        count = 0;
    };
    while (rows.next()) {
        for (int i = 0; i < cols; ++i) {
            // A null stays null (an untyped null: a typed null text would be
            // written into a file as the empty text).
            if (rows.isNull(i)) {
                batch << QVariant();
                continue;
            }
            switch (t.columns.at(i).kind) {
            case Column::Text: batch << QString::fromUtf8(rows.text(i)); break;
            case Column::Number: batch << Money::round4(rows.number(i).value()); break;
            default: batch << wholeValue(rows, t, i);
            }
        }
        if (++count == perStatement) flush();
    }
    flush();
}

void setNextId(const End& to, const QString& table, qint64 floor) {
    if (to.isServer()) {
        ServerSchema::setNextId(*to.server, table, floor);
        return;
    }
    const qint64 largest =
        std::max(floor, to.file->scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM %1").arg(table)).toLongLong());
    to.file->setAutonumber(table, largest);
}

} // namespace

void beginSnapshot(QSqlDatabase& server, const ServerConfig& where) {
    ServerSchema::checkOpenable(server, where);
    if (ServerSchema::version(server) != Schema::latestVersion())
        throw DbError(QStringLiteral("%1 的版本（%2）与本程序（%3）不同，请先用本程序升级它。")
                          .arg(where.where()).arg(ServerSchema::version(server)).arg(Schema::latestVersion()));
    ServerConnection::run(server, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    // A snapshot holds no row lock, and the file it is written into may take
    // a while between two reads: the idle limit of a workstation's
    // transactions does not apply to it.
    ServerConnection::run(server, QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
}

void createFileTables(Db& db) {
    // A large page cache for the load and the index sorts that follow (this connection only).
    for (const QString& st : dialectOf(db).bulkLoadSetup(131072, true)) db.exec(st);
    for (const auto& t : Schema::tableDefinitions()) db.exec(t.second);
    dialectOf(db).setSchemaVersion(db, Schema::latestVersion());
}

void createFileIndexes(Db& db) {
    for (const QString& st : Schema::indexDefinitions()) db.exec(st);
}

qint64 lastId(const End& end, const QString& table) {
    if (end.isServer()) return ServerSchema::lastId(*end.server, table);
    return end.file->autonumber(table);
}

void beginBulkLoad(QSqlDatabase& server, bool on) {
    ServerConnection::run(server, QStringLiteral("SELECT set_config(?, ?, true)"),
                          {ServerSchema::bulkLoadSetting(), on ? QStringLiteral("on") : QStringLiteral("off")});
}

void copyRows(const End& from, const End& to, const TableStep& step, const QHash<QString, qint64>& floors) {
    // Into a server, the triggers that keep the lines' copies of their
    // documents' dates stay idle (one lookup per line, without the indexes
    // a copy builds after the rows); one statement per table fills them after.
    if (to.isServer()) beginBulkLoad(*to.server);
    for (const ServerSchema::Table& t : ServerSchema::tables()) {
        if (step) step(t.name);
        copyTable(from, to, t);
        setNextId(to, t.name, std::max(lastId(from, t.name), floors.value(t.name, 0)));
    }
    if (to.isServer()) {
        ServerSchema::fillHeadCopies(*to.server);
        // The record of changes takes the load as one mark per table.
        ServerAudit::markLoad(*to.server);
        beginBulkLoad(*to.server, false);
    }
}

Digest digest(const End& end, const ServerSchema::Table& t) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    Rows rows(end, t);
    Digest d;
    QByteArray buf;
    while (rows.next()) {
        ++d.rows;
        // Each value as both engines give it: numbers rounded to four places
        // (12.5 stored as REAL and as numeric 12.5000 read the same), whole
        // numbers as integers, nulls marked.
        for (int i = 0; i < t.columns.size(); ++i) {
            if (rows.isNull(i)) buf += "\\N";
            else if (t.columns.at(i).kind == Column::Text) buf += rows.text(i);
            else if (t.columns.at(i).kind == Column::Number) buf += numberText(rows.number(i).value());
            else {
                const Number n = rows.number(i);
                if (n.whole) buf += QByteArray::number(n.i);
                else if (n.d == std::floor(n.d) && n.d >= -9223372036854775808.0 && n.d < 9223372036854775808.0)
                    buf += QByteArray::number(qint64(n.d));
                else buf += numberText(n.d);
            }
            buf += '\x1f';
        }
        buf += '\x1e';
        if (buf.size() > 256 * 1024) {
            h.addData(buf);
            buf.resize(0);
        }
    }
    h.addData(buf);
    d.sum = QString::fromLatin1(h.result().toHex().left(16));
    return d;
}

QList<TableDigests> compare(const End& from, const End& to, const std::function<void()>& meanwhile) {
    // The source is read on a thread of its own while the target is worked
    // on here: the two ends are separate connections (used below Qt SQL, on
    // the engines' own handles), and each is used by one thread at a time.
    auto sources = std::async(std::launch::async, [&from] {
        QList<Digest> d;
        for (const ServerSchema::Table& t : ServerSchema::tables()) d << digest(from, t);
        return d;
    });
    QList<TableDigests> lines;
    try {
        if (meanwhile) meanwhile();
        for (const ServerSchema::Table& t : ServerSchema::tables()) lines.append({t.name, {}, digest(to, t)});
    } catch (...) {
        sources.wait();
        throw;
    }
    const QList<Digest> d = sources.get();
    for (int i = 0; i < lines.size(); ++i) lines[i].from = d.at(i);
    return lines;
}

void refreshStatistics(QSqlDatabase& server) {
    // The program's own tables only: a plain ANALYZE also visits the
    // server's catalogues, and a database owner who is not a superuser is
    // warned once for each of them.
    QStringList names;
    for (const ServerSchema::Table& t : ServerSchema::tables()) names << t.name;
    QSqlQuery q(server);
    q.exec(QStringLiteral("ANALYZE ") + names.join(QStringLiteral(", ")));
}

bool same(const QList<TableDigests>& lines) {
    for (const TableDigests& l : lines)
        if (l.from != l.to) return false;
    return true;
}

} // namespace ServerCopy
