// The documents on the demo database at scale 100 (about a million ledger
// rows): a 99-line requisition saved in one transaction, the same statements
// each committed on their own (as without a transaction), and the article
// lookup of a stock-bound entry window.
//
// The database is a copy of the demo database (BenchDatabase.h: KELVORA_BENCH_DB,
// or one made at the first run) in a temporary folder; the original is never written.

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/DocumentSave.h"
#include "master/FindArticleSearch.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Money.h"

#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TfrmDM> dm;
    QString storage;
    std::vector<DraftLine> lines;  // 99 articles with stock in the storage

    Data() {
        const QString file = dir.filePath(QStringLiteral("Data/db.edb"));
        if (!BenchDatabase::copyTo(file, true)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(BenchDatabase::source()));
            std::exit(1);
        }
        dm = std::make_unique<TfrmDM>();
        BenchDatabase::open(*dm, file);
        session().UserName = QStringLiteral("系统管理员");
        session().LoginDate = Clock::todayText();
        session().AllowNegativeStock = false;
        // The storage with the most articles in stock.
        storage = dm->db().scalar(QStringLiteral("SELECT SID FROM UWare WHERE WCount >= 1 GROUP BY SID ORDER BY count(*) DESC LIMIT 1")).toString();
        QSqlQuery q = dm->db().query(QStringLiteral("SELECT a.ID, a.theNum, a.AName FROM UWare w JOIN UArticle a ON a.ID = w.AID "
                                                    "WHERE w.SID = ? AND w.WCount >= 1 ORDER BY w.WCount DESC LIMIT 99"),
                                     {storage});
        while (q.next()) {
            DraftLine l;
            l.row = int(lines.size()) + 1;
            l.articleId = q.value(0).toString();
            l.code = q.value(1).toString();
            l.name = q.value(2).toString();
            l.price = QStringLiteral("1");
            l.quantity = QStringLiteral("0.0001");  // thousands of saves before any stock runs short
            lines.push_back(l);
        }
        if (lines.size() < 99) {
            std::fprintf(stderr, "the storage has only %d articles in stock\n", int(lines.size()));
            std::exit(1);
        }
    }
    DocumentDraft requisition() const {
        DocumentDraft d;
        d.kind = DocKind::LY;
        d.date = Clock::todayText();
        d.person = QStringLiteral("张伟");
        d.department = QStringLiteral("办公室");
        d.handler = QStringLiteral("王芳");
        d.storageId = storage;
        d.lines = lines;
        return d;
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_Requisition99LinesOneTransaction(benchmark::State& state) {
    Data& d = data();
    const DocumentDraft draft = d.requisition();
    for (auto _ : state) {
        const SaveOutcome o = saveDocument(*d.dm, draft);
        if (!o.saved) state.SkipWithError(o.message.toUtf8().constData());
    }
}
BENCHMARK(BM_Requisition99LinesOneTransaction)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same rows, each statement committed on its own.
void BM_Requisition99LinesCommitPerStatement(benchmark::State& state) {
    Data& d = data();
    TfrmDM& dm = *d.dm;
    Db& db = dm.db();
    const QString type = QStringLiteral("领用出库");
    for (auto _ : state) {
        const QString num = dm.NewNum(QStringLiteral("UOut_LY"));
        db.exec(QStringLiteral("INSERT INTO UOut_LY(theNum, theUser, myDate, theBGPro, Remark, theDate, theDel, theLYPro, DName, SName) "
                               "VALUES(?, ?, ?, ?, '', ?, 0, ?, ?, '')"),
                {num, session().UserName, session().LoginDate, QStringLiteral("王芳"), session().LoginDate, QStringLiteral("张伟"),
                 QStringLiteral("办公室")});
        int myId = 0;
        for (const DraftLine& l : d.lines) {
            db.scalar(QStringLiteral("SELECT WCount FROM UWare WHERE AID = ? AND SID = ?"), {l.articleId.toLongLong(), d.storage.toLongLong()});
            dm.SaveWare(l.articleId, QStringLiteral("-") + l.quantity, d.storage);
            db.exec(QStringLiteral("INSERT INTO UOut_LY_Bill(theNum, AID, theCount, Remark, myID, theDel, thePrice, SID, GHCount) "
                                   "VALUES(?, ?, ?, '', ?, 0, 1, ?, 0)"),
                    {num, l.articleId.toLongLong(), 0.0001, ++myId, d.storage.toLongLong()});
            dm.mySaveUWList(type, num, d.storage, l.articleId, QStringLiteral("0"), l.quantity);
        }
    }
}
BENCHMARK(BM_Requisition99LinesCommitPerStatement)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Enter on an empty code cell (every article in stock) and on a short text.
void BM_StockBoundArticleLookup(benchmark::State& state) {
    Data& d = data();
    ArticleSearch s;
    s.text = state.range(0) == 0 ? QString() : QStringLiteral("笔");
    s.storageId = d.storage;
    s.positiveStockOnly = true;
    for (int i = 0; i < 10; ++i) s.excludedIds << d.lines[i].articleId;
    int rows = 0;
    for (auto _ : state) {
        QVariantList params;
        const QString sql = articleSearchStatement(s, &params);
        QSqlQuery q = d.dm->db().query(sql, params);
        rows = 0;
        while (q.next()) ++rows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_StockBoundArticleLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
