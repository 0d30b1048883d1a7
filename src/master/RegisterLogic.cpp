/*
 * Drives a generic register editor from a RegisterSpec. It trims and checks typed values, detects
 * duplicates in the unique column, builds column/value pairs, and writes inserts, updates and
 * deletes inside WriteRetry transactions, calling the spec's hooks. A save runs trimmed, then
 * validate, then columnValues, then the write. remove runs the delete guards before the user's
 * confirmation and again inside the transaction. Failures come back as a RegisterResult carrying
 * the message and, where known, the name of the editor to return to.
 */
#include "master/RegisterLogic.h"

#include "app/Schema.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "pinyin/IMCode.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "platform/WriteRetry.h"

#include <QSqlQuery>

// Linear search that returns the first editor with that name, or null. The pointer refers into
// editors.
const RegisterEditor* RegisterSpec::editor(const QString& name) const {
    for (const RegisterEditor& e : editors)
        if (e.name == name) return &e;
    return nullptr;
}

const RegisterEditor* RegisterSpec::editorForColumn(const QString& column) const {
    for (const RegisterEditor& e : editors)
        if (e.column == column) return &e;
    return nullptr;
}

RegisterLogic::RegisterLogic(const RegisterSpec& spec, TfrmDM& dm) : spec_(spec), dm_(dm) {}

// Fragments are joined with no separator, so each must carry its own spacing.
QString RegisterLogic::loadSql() const { return spec_.loadQuery.join(QString()); }

// Checks stop at the first failure: required columns in spec order, then lengths, then numbers. If
// no editor is found for a required column, the editor name is left empty.
RegisterResult RegisterLogic::validate(const RegisterValues& values) const {
    for (const RequiredCheck& c : spec_.required) {
        if (values.value(c.column).trimmed().isEmpty()) {
            const RegisterEditor* e = spec_.editorForColumn(c.column);
            return {false, c.message, e ? e->name : QString(), 0};
        }
    }
    const RegisterResult lengths = checkLengths(values);
    if (!lengths.ok) return lengths;
    return checkNumbers(values);
}

RegisterValues RegisterLogic::trimmed(const RegisterValues& values) const {
    RegisterValues out = values;
    for (const RegisterEditor& e : spec_.editors)
        if (e.kind == EditorKind::Text && out.contains(e.column)) out[e.column] = out.value(e.column).trimmed();
    return out;
}

RegisterResult RegisterLogic::checkLengths(const RegisterValues& values) const {
    // A value too long for its column is refused with a message, never cut.
    const QHash<QString, int> widths = Schema::columnWidths(dm_.db(), spec_.table);
    for (const RegisterEditor& e : spec_.editors) {
        if (e.kind != EditorKind::Text) continue;
        // Widths are looked up by lower-cased column name, and a column with no width or a width
        // of 0 is not checked. With a width of 20, a 21-character value, counted by
        // Schema::characterCount, is refused.
        const int w = widths.value(e.column.toLower(), 0);
        if (w > 0 && Schema::characterCount(values.value(e.column)) > w)
            return {false, QStringLiteral("%1 太长，最多 %2 个字符！请重新录入！").arg(e.field).arg(w), e.name, 0};
    }
    RegisterResult ok;
    ok.ok = true;
    return ok;
}

RegisterResult RegisterLogic::checkNumbers(const RegisterValues& values) const {
    for (const RegisterEditor& e : spec_.editors) {
        if (e.kind != EditorKind::Number) continue;
        const QString text = values.value(e.column).trimmed();
        double v = 0;
        // Empty text leaves v at 0, which still goes through the price-range check below.
        if (!text.isEmpty() && !Money::parse(text, &v)) {
            const QString m = e.invalidMessage.contains(QStringLiteral("%1")) ? e.invalidMessage.arg(text) : e.invalidMessage;
            return {false, m, e.name, 0};
        }
        // The register's only number is a price: bounded so that amounts stay exact.
        if (!Money::priceInRange(v)) return {false, Money::priceLimitText() + QStringLiteral("！请重新录入！"), e.name, 0};
    }
    RegisterResult ok;
    ok.ok = true;
    return ok;
}

bool RegisterLogic::isDuplicate(const QString& uniqueValue) const {
    if (spec_.uniqueColumn.isEmpty()) return false;
    // With no unique column there is never a duplicate. Otherwise any row holding the value
    // counts, including the row being edited, so saveEdit runs its own check.
    return dm_.myRetCount(QStringLiteral("select * from %1 Where %2=?").arg(spec_.table, spec_.uniqueColumn),
                          {uniqueValue}) > 0;
}

QList<QPair<QString, QVariant>> RegisterLogic::columnValues(const RegisterValues& values,
                                                            const std::vector<FixedValue>& fixed) const {
    QList<QPair<QString, QVariant>> out;
    for (const RegisterEditor& e : spec_.editors) {
        const QString text = values.value(e.column);
        if (e.kind == EditorKind::Number) {
            double v = 0;
            Money::parse(text.trimmed(), &v);  // checked before; empty is 0
            // Empty text stays 0. validate has already refused text that does not parse.
            out.append({e.column, Money::round4(v)});
        } else {
            out.append({e.column, text});
        }
    }
    if (!spec_.pinyinColumn.isEmpty())
        out.append({spec_.pinyinColumn, PinyinCodeOf(values.value(spec_.pinyinFrom))});
    // A fixed value overwrites every pair with its column, whether editor or pinyin, and is
    // appended otherwise. f.value() is evaluated here, once per save.
    for (const FixedValue& f : fixed) {
        bool replaced = false;
        for (auto& cv : out) {
            if (cv.first == f.column) {
                cv.second = f.value();
                replaced = true;
            }
        }
        if (!replaced) out.append({f.column, f.value()});
    }
    return out;
}

RegisterResult RegisterLogic::saveNew(const RegisterValues& typed) {
    const RegisterValues values = trimmed(typed);
    RegisterResult r = validate(values);
    if (!r.ok) return r;
    // This duplicate check runs before, and outside, the insert's transaction.
    if (!spec_.uniqueColumn.isEmpty()) {
        const QString key = values.value(spec_.uniqueColumn);
        if (isDuplicate(key)) {
            const RegisterEditor* e = spec_.editorForColumn(spec_.uniqueColumn);
            return {false, spec_.duplicateMessage, e ? e->name : QString(), 0};
        }
    }
    const auto cv = columnValues(values, spec_.insertValues);
    QStringList cols, marks;
    QVariantList params;
    for (const auto& p : cv) {
        cols << p.first;
        marks << QStringLiteral("?");
        params << p.second;
    }
    Db& db = dm_.db();
    const qlonglong id = WriteRetry::run(db, [&] {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(spec_.table, cols.join(QLatin1Char(',')),
                                                                  marks.join(QLatin1Char(','))),
                params);
        // afterInsert runs inside the same transaction with the new ID, so its writes commit or
        // roll back with the row. afterInsertCommitted runs only after the run returns.
        const qlonglong id = db.lastInsertId();
        if (spec_.afterInsert) spec_.afterInsert(db, values, id);
        tx.commit();
        return id;
    });
    if (spec_.afterInsertCommitted) spec_.afterInsertCommitted();
    return {true, QString(), QString(), id};
}

RegisterResult RegisterLogic::saveEdit(qlonglong id, const RegisterValues& typed) {
    const RegisterValues values = trimmed(typed);
    RegisterResult r = validate(values);
    if (!r.ok) return r;
    const auto cv = columnValues(values, spec_.editValues);
    QStringList sets;
    QVariantList params;
    for (const auto& p : cv) {
        sets << p.first + QStringLiteral("=?");
        params << p.second;
    }
    // The ID goes last, matching the WHERE ID=? placeholder after the SET values.
    params << id;
    Db& db = dm_.db();
    return WriteRetry::run(db, [&]() -> RegisterResult {
        Transaction tx(db);
        // Inside the transaction, this check ignores the row itself (ID<>?) and is skipped when
        // editDuplicateMessage is empty.
        if (!spec_.uniqueColumn.isEmpty() && !spec_.editDuplicateMessage.isEmpty() &&
            db.count(QStringLiteral("select ID from %1 Where %2=? AND ID<>?").arg(spec_.table, spec_.uniqueColumn),
                     {values.value(spec_.uniqueColumn), id}) > 0) {
            const RegisterEditor* e = spec_.editorForColumn(spec_.uniqueColumn);
            return {false, spec_.editDuplicateMessage, e ? e->name : QString(), 0};
        }
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(spec_.table, sets.join(QLatin1Char(','))), params);
        if (spec_.afterEdit) spec_.afterEdit(db, id);
        tx.commit();
        return {true, QString(), QString(), id};
    });
}

bool RegisterLogic::mayStartEdit(bool hasRow, const QString& keyText) const {
    return hasRow && !keyText.isEmpty() && session().mayModify();
}

QString RegisterLogic::deleteRefusal(const RegisterRow& row) const {
    for (const DeleteGuard& g : spec_.guards) {
        QVariantList params;
        for (const QString& f : g.params) params << row.value(f);
        const int n = dm_.myRetCount(g.sql, params);
        // AnyRow refuses on any count above 0; the other mode refuses only on exactly one row. The
        // first refusing guard wins, with its %1 filled from the row's messageField. An empty
        // result means the delete may go ahead.
        const bool refused = g.refuse == DeleteGuard::Refuse::AnyRow ? n > 0 : n == 1;
        if (refused) return g.message.contains(QStringLiteral("%1")) ? g.message.arg(row.value(g.messageField).toString())
                                                                     : g.message;
    }
    return QString();
}

RegisterResult RegisterLogic::remove(const RegisterRow& row, const std::function<bool()>& confirm) {
    RegisterResult r;
    // No row, no delete permission, or a declined confirmation returns r without a message and
    // without setting ok.
    if (row.isEmpty() || !session().mayDelete()) return r;
    const QString refusal = deleteRefusal(row);
    if (!refusal.isEmpty()) {
        r.message = refusal;
        return r;
    }
    if (!confirm()) return r;
    const QVariant id = row.value(spec_.idField);
    Db& db = dm_.db();
    return WriteRetry::run(db, [&]() -> RegisterResult {
        Transaction tx(db);
        // Nothing may have changed during the question, but the guard and the
        // delete belong together.
        const QString late = deleteRefusal(row);
        if (!late.isEmpty()) {
            r.message = late;
            return r;
        }
        // Deletes run in this order: beforeDelete, then each alsoDelete statement bound to the ID,
        // then the row itself, all in one transaction.
        if (spec_.beforeDelete) spec_.beforeDelete(db, id.toLongLong());
        for (const QString& sql : spec_.alsoDelete) db.exec(sql, {id});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(spec_.table), {id});
        tx.commit();
        r.ok = true;
        r.id = id.toLongLong();
        return r;
    });
}
