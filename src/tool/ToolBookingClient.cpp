/*
 * Drives one of several concurrent booking clients against a shared database. The --setup run
 * creates two storages, twenty articles with stock, a supplier and a shared loan, all under fixed
 * names. Each --client run finds those rows again by the same names through setting(), and stops
 * if they are missing. It then saves a seeded pseudo-random sequence of documents and counts saves
 * and refusals. Setup must therefore run once, on the same folder, before any client.
 */
#include "tool/ToolBookingClient.h"

#include "app/TfrmDM.h"
#include "documents/DocumentSave.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "platform/Money.h"
#include "tool/ToolCommon.h"

#include <QDir>
#include <QSqlQuery>

#include <random>
#include <vector>

namespace {

using Tool::err;
using Tool::out;

// The name literals in this file are UTF-8, so they are converted with fromUtf8.
QString u(const char* s) { return QString::fromUtf8(s); }

// These names are the only link between setup and later client runs: setting() looks the rows up
// by them.
const char* kStorage1 = "并发仓一";
const char* kStorage2 = "并发仓二";
const char* kSupplier = "并发供应商";
const char* kSharedLoan = "各终端共同归还";
// client() proceeds only when exactly this many articles match the code pattern 'BF%'.
constexpr int kArticles = 20;

struct Setting {
    QString storage1, storage2, supplierId;
    std::vector<qlonglong> articles;
    std::vector<std::pair<qlonglong, qlonglong>> sharedLoanLines;  // line ID, article
};

// The article is referenced by ID, with the code "#<id>". For example, lineOf(7, 15) gives code
// "#7", quantity and price formatted by Money::text (price 1), and loan days 30.
DraftLine lineOf(qlonglong aid, double quantity, double price = 1) {
    DraftLine l;
    l.articleId = QString::number(aid);
    l.code = QStringLiteral("#") + l.articleId;
    l.quantity = Money::text(quantity);
    l.price = Money::text(price);
    l.loanDays = QStringLiteral("30");
    return l;
}

// The date is the session's login date, which actAsAdministrator sets to today.
DocumentDraft draftOf(DocKind kind) {
    DocumentDraft d;
    d.kind = kind;
    d.date = session().LoginDate;
    d.person = u("张三");
    d.department = u("仓储部");
    d.approver = u("李四");
    d.handler = u("王五");
    return d;
}

// Lines are numbered 1, 2, … in order before saving. The draft is taken by value, so the caller's
// lines keep their row numbers unchanged.
SaveOutcome save(TfrmDM& dm, DocumentDraft d) {
    int row = 0;
    for (DraftLine& l : d.lines) l.row = ++row;
    return saveDocument(dm, d);
}

int setup(TfrmDM& dm) {
    Db& db = dm.db();
    {
        // The storages are committed in their own transaction before their IDs are read back by
        // name.
        Transaction tx(db);
        for (const char* name : {kStorage1, kStorage2})
            db.exec(QStringLiteral("INSERT INTO SStorage(SName, Remark, thePY) VALUES(?, '', '')"), {u(name)});
        tx.commit();
    }
    const QString s1 = db.scalar(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ?"), {u(kStorage1)}).toString();
    const QString s2 = db.scalar(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ?"), {u(kStorage2)}).toString();
    // The articles come in with the first purchase, by code.
    DocumentDraft in = draftOf(DocKind::CG);
    in.storageId = s1;
    in.supplierName = u(kSupplier);
    for (int i = 1; i <= kArticles; ++i) {
        DraftLine l;
        // With two digits and zero padding the codes are BF01…BF20, so ORDER BY theNum returns
        // them in creation order.
        l.code = QStringLiteral("BF%1").arg(i, 2, 10, QLatin1Char('0'));
        l.name = u("并发物品%1").arg(i, 2, 10, QLatin1Char('0'));
        l.unit = u("个");
        l.quantity = QStringLiteral("1000");
        l.price = QStringLiteral("2");
        in.lines.push_back(l);
    }
    SaveOutcome o = save(dm, in);
    if (!o.saved) {
        err() << o.message << "\n";
        return 1;
    }
    // articles[i] is the article with code BF(i+1).
    QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM UArticle WHERE theNum LIKE 'BF%' ORDER BY theNum"));
    std::vector<qlonglong> articles;
    while (q.next()) articles.push_back(q.value(0).toLongLong());
    q.finish();
    DocumentDraft in2 = draftOf(DocKind::CG);
    in2.storageId = s2;
    // The second purchase refers to the supplier by the ID the first save returned, rather than by
    // name.
    in2.supplierId = o.supplierId;
    DocumentDraft loan = draftOf(DocKind::JY);
    loan.storageId = s1;
    loan.remark = u(kSharedLoan);
    for (int i = 0; i < kArticles; ++i) {
        in2.lines.push_back(lineOf(articles[i], 200, 2));
        // The shared loan lends 15 each of the first four articles from storage one. Its remark is
        // how setting() finds its lines later.
        if (i < 4) loan.lines.push_back(lineOf(articles[i], 15));
    }
    // The purchase is saved before the loan; the first refusal stops setup with exit 1.
    for (const DocumentDraft& d : {in2, loan}) {
        o = save(dm, d);
        if (!o.saved) {
            err() << o.message << "\n";
            return 1;
        }
    }
    out() << "ready\n";
    return 0;
}

// A missing storage or supplier leaves an empty ID, and no matching loan leaves sharedLoanLines
// empty; client() checks for both.
Setting setting(Db& db) {
    Setting s;
    s.storage1 = db.scalar(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ?"), {u(kStorage1)}).toString();
    s.storage2 = db.scalar(QStringLiteral("SELECT ID FROM SStorage WHERE SName = ?"), {u(kStorage2)}).toString();
    s.supplierId = db.scalar(QStringLiteral("SELECT ID FROM UMerchant WHERE MName = ?"), {u(kSupplier)}).toString();
    QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM UArticle WHERE theNum LIKE 'BF%' ORDER BY theNum"));
    while (q.next()) s.articles.push_back(q.value(0).toLongLong());
    q.finish();
    // The shared loan's lines are found through their header, whose Remark equals kSharedLoan,
    // joined on the document number.
    QSqlQuery l = db.query(QStringLiteral("SELECT b.ID, b.AID FROM UOut_JC_Bill b JOIN UOut_JC h ON h.theNum = b.theNum "
                                          "WHERE h.Remark = ? ORDER BY b.ID"),
                           {u(kSharedLoan)});
    while (l.next()) s.sharedLoanLines.push_back({l.value(0).toLongLong(), l.value(1).toLongLong()});
    return s;
}

int client(TfrmDM& dm, int clientNo, int documents) {
    Db& db = dm.db();
    const Setting s = setting(db);
    if (s.storage1.isEmpty() || s.storage2.isEmpty() || s.supplierId.isEmpty() || s.articles.size() != kArticles ||
        s.sharedLoanLines.empty()) {
        err() << u("没有准备好的数据：请先运行 booking-client DIR --setup") << "\n";
        return 1;
    }
    // Seeding with 7919 * N + 1 gives client 0 seed 1 and client 1 seed 7920. The same N always
    // replays the same sequence.
    std::mt19937 rng(static_cast<unsigned>(7919 * clientNo + 1));
    // pick(n) returns a value in [0, n).
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto article = [&] { return s.articles[static_cast<size_t>(pick(kArticles))]; };
    auto storage = [&] { return pick(2) == 0 ? s.storage1 : s.storage2; };
    std::vector<std::pair<qlonglong, qlonglong>> ownLoans;  // line ID, article: returned once, whole
    int saved = 0, refused = 0;
    // Document i has kind order[i % 10], so i = 13 is a GH. Each block of ten holds two returns,
    // at positions 3 and 6.
    const DocKind order[] = {DocKind::CG, DocKind::LY, DocKind::JY, DocKind::GH, DocKind::DB,
                             DocKind::BS, DocKind::GH, DocKind::BY, DocKind::TH, DocKind::SQ};
    for (int i = 0; i < documents; ++i) {
        const DocKind kind = order[i % 10];
        DocumentDraft d = draftOf(kind);
        d.storageId = storage();
        switch (kind) {
        case DocKind::CG:
            d.supplierId = s.supplierId;
            d.lines = {lineOf(article(), 1 + pick(5), 2), lineOf(article(), 1 + pick(5), 2)};
            break;
        case DocKind::TH:
            d.supplierId = s.supplierId;
            d.supplierName = u(kSupplier);
            d.lines = {lineOf(article(), 1 + pick(3))};
            break;
        case DocKind::DB:
            // A transfer always moves into the storage other than the one drawn.
            d.storage2Id = d.storageId == s.storage1 ? s.storage2 : s.storage1;
            d.lines = {lineOf(article(), 1 + pick(4))};
            break;
        case DocKind::GH: {
            // Every other return goes against the loan every client shares.
            DraftLine l;
            // Blocks with an even i / 10 (i from 0 to 9, 20 to 29, …) return 1 against a random
            // shared loan line. Odd blocks return the newest own loan whole (2, as lent), and fall
            // back to the shared loan when none is left.
            if ((i / 10) % 2 == 0 || ownLoans.empty()) {
                const auto& shared = s.sharedLoanLines[static_cast<size_t>(pick(static_cast<int>(s.sharedLoanLines.size())))];
                l = lineOf(shared.second, 1);
                l.sourceLineId = QString::number(shared.first);
            } else {
                const auto own = ownLoans.back();
                ownLoans.pop_back();
                l = lineOf(own.second, 2);
                l.sourceLineId = QString::number(own.first);
            }
            // A return line carries no price or loan days. The source table and source line ID tie
            // it to the loan line it returns.
            l.price.clear();
            l.loanDays.clear();
            l.sourceTable = QStringLiteral("UOut_JC_Bill");
            d.lines = {l};
            break;
        }
        // This covers LY, BS, BY, SQ and JY. A loan is replaced by a single line of 2, so its own
        // return can take it back whole.
        default:
            d.lines = {lineOf(article(), 1 + pick(3)), lineOf(article(), 1 + pick(3))};
            if (kind == DocKind::JY) d.lines = {lineOf(article(), 2)};
            break;
        }
        const SaveOutcome o = save(dm, d);
        // A refusal is counted, not treated as an error; the run still exits 0.
        if (!o.saved) {
            ++refused;
            continue;
        }
        ++saved;
        if (kind == DocKind::JY) {
            // An own loan has one line, so its line ID is found by the saved document number.
            const QVariant line = db.scalar(QStringLiteral("SELECT ID FROM UOut_JC_Bill WHERE theNum = ?"), {o.number});
            ownLoans.push_back({line.toLongLong(), d.lines.front().articleId.toLongLong()});
        }
    }
    out() << "saved " << saved << "\n" << "refused " << refused << "\n";
    return 0;
}

int usage() {
    err() << u("用法：kelvora-tool booking-client DIR --setup | --client N --documents M") << "\n";
    return 2;
}

} // namespace

// DIR comes first, then the flags in any order. --client and --documents each need a following
// integer, and anything else prints the usage.
int toolBookingClient(const QStringList& argsIn) {
    QStringList args = argsIn;
    if (args.isEmpty()) return usage();
    const QString dir = args.takeFirst();
    bool setupRun = false;
    int clientNo = -1, documents = -1;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == QLatin1String("--setup")) setupRun = true;
        else if (a == QLatin1String("--client") && !args.isEmpty()) clientNo = args.takeFirst().toInt(&ok);
        else if (a == QLatin1String("--documents") && !args.isEmpty()) documents = args.takeFirst().toInt(&ok);
        else ok = false;
        if (!ok) return usage();
    }
    // Without --setup both numbers must be given and be non-negative. When --setup is also given,
    // it wins.
    if (!setupRun && (clientNo < 0 || documents < 0)) return usage();
    try {
        TfrmDM dm;
        // The folder's server when its server.conf names one, else its file.
        Tool::openData(dm, dir);
        // Saves run in the administrator's session, on today's date.
        Tool::actAsAdministrator(dm.db());
        return setupRun ? setup(dm) : client(dm, clientNo, documents);
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
}
