#include "documents/DatabaseCheck.h"

#include "app/Integrity.h"
#include "app/Schema.h"
#include "app/ServerSchema.h"
#include "documents/DocumentSaveChecks.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"

namespace Checks {

QStringList database(Db& db, bool full, const std::function<QStringList(Db&)>& more) {
    // A deferred transaction: its first read fixes the state every later read sees.
    db.exec(QStringLiteral("BEGIN"));
    try {
        Schema::checkRequired(db);
        QStringList problems;
        for (const QString& f : Schema::foreignObjects(db))
            problems << QStringLiteral("数据库中有本程序不会建立的对象：%1").arg(f);
        const QStringList lacking = Schema::missingObjects(db);
        for (const QString& l : lacking) problems << QStringLiteral("数据库缺少本程序的%1").arg(l);
        // Every table is read by the engine's check and again by ours.
        for (const QString& st : dialectOf(db).scanSetup(262144)) db.exec(st);
        problems += Integrity::problems(db, full);
        // Without all our columns the data checks cannot read the tables.
        if (lacking.isEmpty()) {
            try {
                problems += Schema::textInNumberColumns(db);
                problems += Schema::valueProblems(db);
                problems += all(db);
                if (db.isServer()) problems += ServerSchema::headCopyMismatches(db.raw());
                if (more) problems += more(db);
            } catch (const DbError& e) {
                // A damaged file may not even let the data checks read it.
                if (problems.isEmpty()) throw;
                problems << e.text();
            }
        }
        // Nothing was written; the engine itself ends the transaction at a damaged page.
        try {
            db.exec(QStringLiteral("COMMIT"));
        } catch (const DbError&) {
        }
        return problems;
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
        throw;
    }
}

} // namespace Checks
