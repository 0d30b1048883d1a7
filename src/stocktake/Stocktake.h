#pragma once
// The stocktake: count one storage and post the differences.
//
// Starting takes a snapshot of the expected quantities of the storage's
// stock rows (optionally one article type and one place, with or without the
// rows that hold nothing) into UPD_Bill in one statement. Counting writes each
// count as it is entered, in a small transaction of its own, so a count can
// be resumed days later and several people can count one storage at once: a
// scan adds 1 with one atomic UPDATE (never read, add, write), a typed
// quantity sets the count. An article outside the snapshot (left out by the
// type or place chosen, or holding nothing there) may be added, with its
// stock in the storage at the snapshot as its expected quantity.
//
// Goods keep moving while a storage is counted. Each count line records the
// ledger position at the moment it is counted (a typed quantity or an
// import: at that entry; scans: at the first scan of the line), and is
// compared with the book stock of the article at that moment: the snapshot
// plus the ledger rows of the article in the storage booked between the
// snapshot and the count ("期间变动"). What is booked after the shelf was
// counted stays in the stock as booked. So a purchase of 10 booked while the
// count is open and counted on the shelf afterwards makes no difference, and
// one counted before it arrived makes none either. An article not counted is
// left as it is, or taken as counted 0 at posting when the posting says so
// ("未盘物品按零处理"). Posting books the shortages as one write-off and the
// overs as one surplus through the documents' own saves, remark
// "盘点单 <number>", all in one transaction or not at all; the movement of
// each line is kept with it, so a posted count shows what it booked.
//
//   Stocktake::StartOptions o; o.storageId = "1"; o.handler = "张三"; o.approver = "李四";
//   const auto started = Stocktake::start(dm, o);       // started.number
//   Stocktake::count(dm, started.number, "240307001", QString(), Stocktake::Mode::Add);
//   Stocktake::count(dm, started.number, "240307002", "12", Stocktake::Mode::Set);
//   const Stocktake::Differences d = Stocktake::differences(db, started.number, {});
//   const Stocktake::PostOutcome p = Stocktake::post(dm, started.number, false);   // p.writeOff, p.surplus
//
// Nothing here includes a widget: the windows (StocktakeWindow.h,
// StocktakeQueryWindow.h) and the command line sit on top of it.

#include "platform/SheetReader.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class Db;
class TfrmDM;

namespace Stocktake {

// The three states of a stocktake.
QString statusCounting();  // "盘点中"
QString statusPosted();    // "已过账"
QString statusVoid();      // "已作废"

// What the user gives to start a count.
struct StartOptions {
    QString storageId;       // SStorage.ID, one of the user's storages
    QString type;            // article type (UArticle.AType); empty: every type
    QString place;           // place (UArticle.PName); empty: every place
    bool includeZero = false;  // "包括无库存物品": stock rows that hold 0 too
    bool blind = false;      // "盲盘": expected quantities hidden until posting
    QString handler;         // 经办人 (the write-off's and surplus's handler)
    QString approver;        // 审批人
    QString remark;
    QString date;            // "yyyy-MM-dd"; empty: the login date
};

struct Outcome {
    bool ok = false;
    QString message;         // the refusal, or the success text
    QString number;          // the stocktake's number when started
    int lines = 0;           // started: the articles in the snapshot
};

// Checks and starts a stocktake (number from NewNum("UPD")). Refusals come
// back with nothing written; database errors throw DbError.
Outcome start(TfrmDM& dm, const StartOptions& options);

struct Header {
    bool found = false;
    QString number, date, user, handler, approver, remark;
    QString storageId, storageName, type, place;
    bool includeZero = false, blind = false, zeroUncounted = false;
    QString status;
    qlonglong mark = 0;      // the last ledger row at the snapshot
    QString writeOff, surplus, postDate;
    bool counting() const { return status == statusCounting(); }
};
Header header(Db& db, const QString& number);

// ---- Counting -----------------------------------------------------------

enum class Mode { Add, Set };
enum class CountResult {
    Counted,        // the count was saved
    Refused,        // a message says why (bad quantity, stocktake not open, empty code)
    UnknownCode,    // no article has that code
    Outside,        // the article is not in the snapshot and outside was not allowed
};

struct CountOutcome {
    CountResult result = CountResult::Refused;
    QString message;
    qlonglong articleId = 0;
    QString code, name, standard, unit, place;
    double counted = 0;      // the count after this entry
    double expected = 0;     // the book stock the count is compared with (the snapshot's quantity, or for
                             // an added article its stock at the snapshot, plus what moved before the line was counted); not to be shown on a blind count
    bool added = false;      // the article was added to the stocktake by this entry
};

// One entry: Add adds the quantity (empty: 1, a scan), Set sets it. An
// article outside the snapshot is added (its stock at the snapshot expected) when allowOutside, else
// the outcome says Outside and nothing is written.
CountOutcome count(TfrmDM& dm, const QString& number, const QString& code, const QString& quantity, Mode mode,
                   bool allowOutside = false);

// Articles whose code or pinyin initials begin with text, in the stocktake
// first (inSnapshot), then the others; at most limit.
struct Candidate {
    qlonglong articleId = 0;
    QString code, name, standard, unit;
    bool inStocktake = false;
};
std::vector<Candidate> find(Db& db, const QString& number, const QString& text, int limit = 50);

// Counts from a worksheet (物品编码, 实盘数量): every row is checked first
// (unknown code, quantity that is no number or below 0, empty code), and a
// refusal names every bad row at once (the first 50 and how many more); then the counts are set, rows of one code added up, articles
// outside the snapshot added, all in one transaction. Returns the number of
// articles counted; throws SheetError for a refused sheet.
int importCounts(TfrmDM& dm, const QString& number, const SheetTable& table);
const QStringList& importHeaders();
// Reads a counts sheet keeping only 物品编码 and 实盘数量, each cut to what
// the column can use: a sheet of huge texts costs no more memory than one
// that fits. Throws SheetError.
SheetTable readCounts(const QString& file);

// ---- Differences --------------------------------------------------------

struct Line {
    qlonglong articleId = 0;
    QString code, name, standard, unit, place;
    double snapshot = 0;     // the book stock when the count was started
    double movement = 0;     // net ledger quantity (in - out) between the snapshot and the count
                             // (an uncounted line: up to now, or up to the posting)
    double expected = 0;     // the book stock when the line was counted: snapshot + movement
    double counted = 0;
    bool wasCounted = false;
    bool extra = false;      // added outside the snapshot
    double difference = 0;   // counted - expected (uncounted: 0, or -expected with zeroUncounted)
    double price = 0;        // the article's price (at posting, once posted)
    double amount = 0;       // difference * price, to 4 places
    bool moved = false;      // ledger rows between the snapshot and the count
    double later = 0;        // net ledger quantity booked after the line was counted (while counting)
    bool movedLater = false;
};

struct Differences {
    std::vector<Line> lines;  // ordered by place, then code
    double expected = 0, counted = 0, difference = 0, amount = 0;
    double shortAmount = 0, overAmount = 0;   // the write-off's and surplus's amounts
    int countedLines = 0, differentLines = 0;
    int movedLines = 0;      // lines with ledger rows while the count was open (before or after their count)
    int allLines = 0;        // every line, whatever onlyDifferences
    int uncountedLines = 0;
    int shortLines = 0, overLines = 0;
};

struct DiffOptions {
    bool onlyDifferences = false;   // "只看差异"
    bool zeroUncounted = false;     // "未盘物品按零处理"; a posted stocktake uses what it was posted with
};
Differences differences(Db& db, const QString& number, const DiffOptions& options);

// ---- Posting and voiding ---------------------------------------------------

struct PostOutcome {
    bool posted = false;
    QString message;
    QString writeOff;        // the write-off's number, empty when there was no shortage
    QString surplus;         // the surplus's number, empty when there was no over
};
// Books the differences; a refusal of either save (a shortage larger than
// the stock when negative stock is not allowed, ...) comes back with its
// message and nothing written. Database errors throw DbError, nothing written.
PostOutcome post(TfrmDM& dm, const QString& number, bool zeroUncounted);

// The question asked before posting, naming the totals the posting books:
// the lines, the write-off and surplus amounts, the uncounted articles and
// how they are taken, and the lines with movements during the count.
QString postQuestion(const QString& number, const Differences& d, bool zeroUncounted);

// Why a posted count no longer matches its write-off and surplus (a line of
// them cancelled, a document cancelled or gone), one text per document, or
// nothing. A document taken by a clearing is history, not a mismatch.
QStringList postedMismatch(Db& db, const QString& number);

// Voids a stocktake that is still being counted.
Outcome voidStocktake(TfrmDM& dm, const QString& number);

// ---- Lists and checks --------------------------------------------------------

struct ListFilter {
    QString from, to;        // myDate range, empty: open
    QString storageName;     // empty: every storage
    QString status;          // empty: every status
};
// The stocktakes (编号, 盘点日期, 盘点仓库, 状态, 物品数, 已盘数, 经办人, 审批人, 报损单号, 报溢单号,
// 制单人, 备注), newest first, only in the user's storages.
QString listSql(const ListFilter& filter, QVariantList& params);

// Every posted stocktake: its write-off and surplus lines equal its
// differences. One line per fault.
QStringList check(Db& db);

} // namespace Stocktake
