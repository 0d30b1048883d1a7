// The saves of the nine document kinds. One class walks every kind through
// the same steps; the kind table (app/DocKinds.h) and a few switches on the
// kind give each its checks, columns and movements.
//
// Stock is checked inside the save's transaction against the stock as it is
// now, adding up the lines of the same article and storage, so neither a
// stock cell picked under another storage nor two lines of one article can
// take a storage below zero. A return re-reads its source line there too.

#include "documents/DocumentSave.h"

#include "app/PeriodTotals.h"
#include "app/Session.h"
#include "app/StockBooking.h"
#include "app/TfrmDM.h"
#include "pinyin/IMCode.h"
#include "platform/Db.h"
#include "platform/SqlDialect.h"
#include "platform/Gbk.h"
#include "platform/Money.h"
#include "platform/WriteRetry.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A refusal travels as an exception from the check that fires to the top of
// the save, rolling back what the transaction holds on its way.
struct Refused {
    QString message;
    DocField focus = DocField::None;
    int row = 0;
    int column = 0;
};

[[noreturn]] void refuse(const QString& message, DocField focus, int row = 0, int column = 0) {
    throw Refused{message, focus, row, column};
}

qlonglong idOf(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) throw DbError(u("编号格式不正确：%1").arg(text));
    return v;
}

// The widths of the text columns a line writes.
constexpr int RemarkWidth = 50;

struct Line {
    const DraftLine* d = nullptr;
    double qty = 0;
    bool qtyEmpty = true;
    double price = 0;
    bool priceEmpty = true;
    int days = 0;
    qlonglong aid = 0;     // 0 until known (a purchase line typed by code)
    qlonglong sid = 0;     // the line's storage (the source line's for returns)
    QString text() const { return d->code + QLatin1Char(' ') + d->name; }
};

class Saver {
public:
    Saver(TfrmDM& dm, const DocumentDraft& d) : dm_(dm), db_(dm.db()), d_(d), k_(docKind(d.kind)) {}

    SaveOutcome run() {
        SaveOutcome out;
        try {
            if (d_.kind == DocKind::CG) out.supplierId = purchaseSupplier();
            // Another save met at the same moment (its number, its stock, the
            // engine's serialization) runs this one again from its checks.
            WriteRetry::run(db_, [&] {
                lines_.clear();
                moves_.clear();
                bills_.clear();  // a run broken off before its lines were written left them here
                collectLines();
                Transaction tx(db_);
                headerChecks();
                if (lines_.empty()) refuse(k_.emptyLinesText, DocField::Lines);
                parseLines();
                lineChecks();
                number_ = unusedNumber(dm_, k_.headerTable);
                writeHeader();
                int myId = 0;
                for (Line& l : lines_) writeLine(l, ++myId);
                writeBills();
                addToPeriodTotals();
                // Every stock movement of the document, in line order.
                StockBooking::book(db_, moves_);
                tx.commit();
            });
        } catch (const Refused& r) {
            out.saved = false;
            out.message = r.message;
            out.focus = r.focus;
            out.row = r.row;
            out.column = r.column;
            return out;
        }
        out.saved = true;
        out.number = number_;
        out.message = k_.successText;
        return out;
    }

private:
    // ---- The lines of the document ---------------------------------------
    void collectLines() {
        std::vector<const DraftLine*> rows;
        for (const DraftLine& l : d_.lines) {
            const bool isLine = d_.kind == DocKind::CG ? !l.code.trimmed().isEmpty() : !l.articleId.trimmed().isEmpty();
            if (isLine) rows.push_back(&l);
        }
        std::stable_sort(rows.begin(), rows.end(), [](const DraftLine* a, const DraftLine* b) { return a->row < b->row; });
        for (const DraftLine* r : rows) {
            Line l;
            l.d = r;
            lines_.push_back(l);
        }
    }

    // Every number is read strictly before anything is checked against it
    // or written: a malformed text is refused naming its row.
    void parseLines() {
        for (Line& l : lines_) {
            const DraftLine& d = *l.d;
            l.qtyEmpty = d.quantity.trimmed().isEmpty();
            if (!l.qtyEmpty && !Money::parse(d.quantity, &l.qty))
                refuse(u("第%1行 %2 的数量“%3”不是有效的数字！").arg(d.row).arg(l.text(), d.quantity), DocField::Lines, d.row, 6);
            l.qty = Money::round4(l.qty);
            if (!Money::quantityInRange(l.qty))
                refuse(u("第%1行 %2 的%3！").arg(d.row).arg(l.text(), Money::quantityLimitText()), DocField::Lines, d.row, 6);
            if (d_.kind != DocKind::GH) {
                l.priceEmpty = d.price.trimmed().isEmpty();
                if (!l.priceEmpty && !Money::parse(d.price, &l.price))
                    refuse(u("第%1行 %2 的单价“%3”不是有效的数字！").arg(d.row).arg(l.text(), d.price), DocField::Lines, d.row, 5);
                l.price = Money::round4(l.price);
                if (!Money::priceInRange(l.price))
                    refuse(u("第%1行 %2 的%3！").arg(d.row).arg(l.text(), Money::priceLimitText()), DocField::Lines, d.row, 5);
            }
            if (k_.loanDays) {
                const QString days = d.loanDays.trimmed();
                bool ok = true;
                if (!days.isEmpty()) {
                    for (QChar c : days) ok = ok && c.isDigit() && c.unicode() < 128;
                    // As the default days: a whole number of 0 to 9999.
                    ok = ok && days.size() <= 9 && days.toInt() <= 9999;
                    if (ok) l.days = days.toInt();
                }
                if (!ok) refuse(u("第%1行 %2 的归还天数“%3”不是有效的天数！").arg(d.row).arg(l.text(), d.loanDays), DocField::Lines, d.row, 9);
            }
            if (Gbk::byteLength(d.remark) > RemarkWidth)
                refuse(u("第%1行 %2 的备注不能超过 %3！").arg(d.row).arg(l.text(), Gbk::limitText(RemarkWidth)), DocField::Lines, d.row, 8);
            if (d_.kind == DocKind::CG && d.articleId.trimmed().isEmpty()) {
                // A line typed by code may create the article: its texts must fit the register.
                struct W { const QString* text; int width; const char* what; int col; } ws[] = {
                    {&d.code, 16, "物品编码", 1}, {&d.name, 50, "物品名称", 2}, {&d.model, 20, "规格型号", 3}, {&d.unit, 10, "单位", 4}};
                for (const W& w : ws)
                    if (Gbk::byteLength(w.text->trimmed()) > w.width)
                        refuse(u("第%1行 %2 不能超过 %3！").arg(d.row).arg(u(w.what), Gbk::limitText(w.width)), DocField::Lines, d.row, w.col);
            } else {
                l.aid = idOf(d.articleId);
            }
            if (k_.hasStorage) l.sid = storageId_;
        }
    }

    // ---- Header ------------------------------------------------------------
    static bool empty(const QString& s) { return s.trimmed().isEmpty(); }

    // The shown name of a storage, "" when the ID names none.
    QString storageName(const QString& id) {
        if (empty(id)) return QString();
        bool ok = false;
        const qlonglong v = id.trimmed().toLongLong(&ok);
        if (!ok) return QString();
        const QVariant n = db_.scalar(QStringLiteral("SELECT SName FROM SStorage WHERE ID = ?"), {v});
        return n.isValid() ? n.toString() : QString();
    }

    void needStorage(const QString& text) {
        storageName_ = storageName(d_.storageId);
        if (storageName_.isEmpty()) refuse(text, DocField::Storage);
        storageId_ = idOf(d_.storageId);
    }
    void need(const QString& value, const QString& text, DocField focus) {
        if (empty(value)) refuse(text, focus);
    }

    void headerChecks() {
        const QString handler = u("经办人 不能为空！请选择 经办人！");
        const QString approver = u("审批人 不能为空！请选择 审批人！");
        switch (d_.kind) {
        case DocKind::CG:
            need(d_.person, u("采购人 不能为空！请选择 采购人！"), DocField::Person);
            need(d_.handler, handler, DocField::Handler);
            needStorage(u("入库仓库 不能为空！请选择 入库仓库！"));
            break;
        case DocKind::TH:
            need(d_.supplierName, u("商家名称 不能为空！请选择 商家名称！"), DocField::Supplier);
            need(d_.supplierId, u("商家名称 不能为空！请选择 商家名称！"), DocField::Supplier);
            supplierId_ = idOf(d_.supplierId);
            need(d_.person, u("退货人 不能为空！请选择 退货人！"), DocField::Person);
            need(d_.handler, handler, DocField::Handler);
            needStorage(u("出库仓库 不能为空！请选择 出库仓库！"));
            break;
        case DocKind::LY:
            needStorage(u("出库仓库 不能为空！请选择 出库仓库！"));
            need(d_.person, u("领用人 不能为空！请选择 领用人！"), DocField::Person);
            need(d_.department, u("请按回车选择 领用人！"), DocField::Person);
            need(d_.handler, handler, DocField::Handler);
            break;
        case DocKind::JY:
            needStorage(u("出库仓库 不能为空！请选择 出库仓库！"));
            need(d_.person, u("借用人 不能为空！请选择 借出人！"), DocField::Person);
            need(d_.department, u("请按回车选择 借用人！"), DocField::Person);
            need(d_.approver, approver, DocField::Approver);
            need(d_.handler, handler, DocField::Handler);
            break;
        case DocKind::BS:
            needStorage(u("出库仓库 不能为空！请选择 出库仓库！"));
            need(d_.approver, approver, DocField::Approver);
            need(d_.handler, handler, DocField::Handler);
            break;
        case DocKind::BY:
            needStorage(u("入库仓库 不能为空！请选择 入库仓库！"));
            need(d_.approver, approver, DocField::Approver);
            need(d_.handler, handler, DocField::Handler);
            break;
        case DocKind::GH:
            need(d_.person, u("归还人 不能为空！请选择 归还人！"), DocField::Person);
            need(d_.handler, handler, DocField::Handler);
            break;
        case DocKind::DB:
            needStorage(u("调拨仓库 不能为空！请选择 调拨仓库！"));
            storage2Name_ = storageName(d_.storage2Id);
            if (storage2Name_.isEmpty()) refuse(u("入库仓库 不能为空！请选择 入库仓库！"), DocField::Storage2);
            storage2Id_ = idOf(d_.storage2Id);
            if (storageName_ == storage2Name_) refuse(u("调拨仓库 不能和 入库仓库 相同！"), DocField::Storage);
            need(d_.handler, handler, DocField::Handler);
            break;
        case DocKind::SQ:
            need(d_.person, u("申请人 不能为空！请选择 申请人！"), DocField::Person);
            need(d_.department, u("请按回车选择 申请人！"), DocField::Person);
            need(d_.handler, handler, DocField::Handler);
            break;
        }
    }

    // Purchase: a supplier typed by name is found or created before the other
    // checks, in a step of its own that stays even when a later check refuses.
    QString purchaseSupplier() {
        if (!empty(d_.supplierId)) {
            supplierId_ = idOf(d_.supplierId);
            return QString::number(supplierId_);
        }
        if (empty(d_.supplierName)) refuse(u("商家名称 不能为空！请录入 商家名称！"), DocField::Supplier);
        return WriteRetry::run(db_, [&] {
            Transaction tx(db_);
            const QVariant found = db_.scalar(dialectOf(db_).firstRow(QStringLiteral("SELECT ID FROM UMerchant WHERE MName = ? ORDER BY ID")), {d_.supplierName});
            if (found.isValid()) {
                supplierId_ = found.toLongLong();
            } else {
                db_.exec(QStringLiteral("INSERT INTO UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) VALUES(?, ?, ?, ?, ?, ?)"),
                         {d_.supplierName, d_.supplierPhone, d_.supplierContact, d_.supplierAddress, d_.supplierRemark,
                          PinyinCodeOf(d_.supplierName)});
                supplierId_ = db_.lastInsertId();
            }
            tx.commit();
            return QString::number(supplierId_);
        });
    }

    // ---- Lines -------------------------------------------------------------
    void quantityChecks(bool emptyMessage, bool nameInMessage) {
        for (const Line& l : lines_) {
            if (emptyMessage && l.qtyEmpty) refuse(l.d->code + u(" 数量 不能为空！"), DocField::Lines, l.d->row, 6);
            if (l.qty <= 0)
                refuse((nameInMessage ? l.text() : l.d->code) + u(" 数量不能小于或等于0！"), DocField::Lines, l.d->row, 6);
        }
    }

    // Running totals per article and storage against the stock as it is now.
    void stockChecks() {
        if (session().AllowNegativeStock) return;
        std::map<std::pair<qlonglong, qlonglong>, double> taken;
        for (const Line& l : lines_) {
            double& t = taken[{l.aid, l.sid}];
            t = Money::round4(t + std::max(l.qty, 0.0));
            double available = 0;
            if (stockShort(db_, l.aid, l.sid, t, &available)) {
                // The message says what this line could still take: the stock,
                // less what lines above it take of the same article.
                const double before = Money::round4(t - std::max(l.qty, 0.0));
                QString text = l.text() + k_.shortageEnding + u("可用库存：%1").arg(Money::text(Money::round4(available - before)));
                if (before > 0) text += u("（库存 %1，本单前面的明细已用 %2）").arg(Money::text(available), Money::text(before));
                refuse(text, DocField::Lines, l.d->row, 6);
            }
        }
    }

    // Returns: the source line is read again; it must be live, of the same
    // article, and its outstanding quantity must cover every return line
    // against it.
    void returnChecks() {
        std::map<std::pair<QString, qlonglong>, double> returned;
        for (Line& l : lines_) {
            const QString table = l.d->sourceTable.trimmed();
            const DocKindInfo* src = docKindByLines(table);
            if (!isReturnSource(table) || !src || empty(l.d->sourceLineId))
                refuse(l.text() + u(" 的借用来源不正确，请重新选择！"), DocField::Lines, l.d->row, 1);
            const qlonglong lineId = idOf(l.d->sourceLineId);
            // A statement prepared once per connection (one round trip a line
            // on a server), its values in the statement's order.
            enum SourceColumn { SourceAID, SourceSID, SourceCount, SourceReturned };
            QVariantList source;
            db_.bulkRows(QStringLiteral("SELECT b.AID, b.SID, b.theCount, b.GHCount FROM %1 b WHERE b.ID = ? AND b.theDel = 0 "
                                        "AND EXISTS (SELECT 1 FROM %2 h WHERE h.theNum = b.theNum AND h.theDel = 0)")
                             .arg(src->linesTable, src->headerTable),
                         {lineId}, [&](const QVariantList& row) { source = row; });
            const QString over = l.text() + u(" 的归还数大于借用数！");
            if (source.isEmpty() || source[SourceAID].toLongLong() != l.aid) refuse(over, DocField::Lines, l.d->row, 6);
            l.sid = source[SourceSID].toLongLong();
            const double outstanding = Money::round4(source[SourceCount].toDouble() - source[SourceReturned].toDouble());
            double& r = returned[{src->linesTable, lineId}];
            r = Money::round4(r + l.qty);
            if (r > outstanding && !Money::equal(r, outstanding)) refuse(over, DocField::Lines, l.d->row, 6);
        }
    }

    // Every line names an article that exists. A purchase line typed by a
    // code the register does not know creates the article, so it needs the
    // name the register requires.
    void articleChecks() {
        // The articles named by ID, read in one statement per hundred lines
        // (one round trip each on a server instead of one per line).
        std::set<qlonglong> named, existing;
        for (const Line& l : lines_)
            if (l.aid) named.insert(l.aid);
        QVariantList ids;
        auto readExisting = [&] {
            if (ids.isEmpty()) return;
            QStringList marks;
            for (int i = 0; i < ids.size(); ++i) marks << QStringLiteral("?");
            db_.bulkRows(QStringLiteral("SELECT ID FROM UArticle WHERE ID IN (%1)").arg(marks.join(QLatin1Char(','))), ids,
                         [&](const QVariantList& row) { existing.insert(row.constFirst().toLongLong()); });
            ids.clear();
        };
        for (qlonglong id : named) {
            ids << id;
            if (ids.size() == 100) readExisting();
        }
        readExisting();
        for (const Line& l : lines_) {
            if (l.aid) {
                if (!existing.count(l.aid))
                    refuse(u("第%1行 %2 的物品已被删除，请重新选择！").arg(l.d->row).arg(l.text().trimmed()), DocField::Lines, l.d->row, 1);
                continue;
            }
            if (db_.scalar(dialectOf(db_).firstRow(QStringLiteral("SELECT ID FROM UArticle WHERE theNum = ?")), {l.d->code.trimmed()}).isValid()) continue;
            if (empty(l.d->name)) refuse(l.d->code + u(" 物品名称 不能为空！"), DocField::Lines, l.d->row, 2);
        }
    }

    void lineChecks() {
        articleChecks();
        switch (d_.kind) {
        case DocKind::CG:
            quantityChecks(true, true);
            for (const Line& l : lines_)
                if (l.priceEmpty) refuse(l.d->code + u(" 单价 不能为空！"), DocField::Lines, l.d->row, 5);
            break;
        case DocKind::TH:
            quantityChecks(false, true);
            stockChecks();
            break;
        case DocKind::LY:
        case DocKind::JY:
        case DocKind::BS:
            stockChecks();
            quantityChecks(false, true);
            break;
        case DocKind::BY:
            quantityChecks(false, true);
            break;
        case DocKind::GH:
            quantityChecks(false, true);
            returnChecks();
            break;
        case DocKind::DB:
            quantityChecks(true, false);
            stockChecks();
            break;
        case DocKind::SQ:
            quantityChecks(true, true);
            break;
        }
    }

    // ---- Writing -----------------------------------------------------------
    void insert(const QString& table, const QStringList& columns, const QVariantList& values) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        db_.exec(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 values);
    }

    void writeHeader() {
        const Session& s = session();
        QStringList c = {QStringLiteral("theNum"), QStringLiteral("theUser"), QStringLiteral("myDate"), QStringLiteral("theBGPro"),
                         QStringLiteral("Remark"), QStringLiteral("theDate"), QStringLiteral("theDel")};
        QVariantList v = {number_, s.UserName, d_.date, d_.handler, d_.remark, s.LoginDate, 0};
        auto add = [&](const QString& column, const QVariant& value) {
            if (column.isEmpty()) return;
            c << column;
            v << value;
        };
        add(k_.personColumn, d_.person);
        add(k_.approverColumn, d_.approver);
        add(k_.departmentColumn, d_.department);
        add(k_.storageNameColumn, storageName_);
        add(k_.storage2NameColumn, storage2Name_);
        add(k_.headerStorageColumn, storageId_);
        add(k_.supplierColumn, supplierId_);
        insert(k_.headerTable, c, v);
    }

    // A purchase line typed by code: the article of that code, or a new one.
    qlonglong purchaseArticle(const Line& l) {
        const DraftLine& d = *l.d;
        const QVariant found = db_.scalar(dialectOf(db_).firstRow(QStringLiteral("SELECT ID FROM UArticle WHERE theNum = ? ORDER BY ID")), {d.code.trimmed()});
        if (found.isValid()) return found.toLongLong();
        db_.exec(QStringLiteral("INSERT INTO UArticle(AName, AStandard, AUnit, APrice, thePY, theNum, theDate, FJCount) "
                                "VALUES(?, ?, ?, ?, ?, ?, ?, 0)"),
                 {d.name.trimmed(), d.model.trimmed(), d.unit.trimmed(), l.price, PinyinCodeOf(d.model.trimmed()), d.code.trimmed(),
                  session().LoginDate});
        return db_.lastInsertId();
    }

    // A line's movement, booked with the others once every line is written.
    void move(const Line& l, qlonglong sid, bool in, const QString& type) {
        moves_.push_back(in ? StockMovement::into(type, number_, l.aid, sid, l.qty)
                            : StockMovement::outOf(type, number_, l.aid, sid, l.qty));
    }

    void countRequest(const Line& l) {
        if (k_.requestCounter.isEmpty() || empty(l.d->requestLineId)) return;
        db_.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ID = ?")
                     .arg(docKind(DocKind::SQ).linesTable, k_.requestCounter, dialectOf(db_).round4(k_.requestCounter + QStringLiteral(" + ?"))),
                 {l.qty, idOf(l.d->requestLineId)});
    }

    void writeBill(const Line& l, int myId) {
        QStringList c = {QStringLiteral("theNum"), QStringLiteral("AID"), QStringLiteral("theCount"), QStringLiteral("Remark"),
                         QStringLiteral("myID"), QStringLiteral("theDel")};
        QVariantList v = {number_, l.aid, l.qty, l.d->remark, myId, 0};
        auto add = [&](const QString& column, const QVariant& value) {
            if (column.isEmpty()) return;
            c << column;
            v << value;
        };
        add(k_.priceColumn, l.price);
        add(k_.lineStorageColumn, l.sid);
        add(k_.lineStorage2Column, storage2Id_);
        if (k_.returnable) add(QStringLiteral("GHCount"), 0);
        if (k_.loanDays) add(QStringLiteral("theGH"), l.days);
        if (d_.kind == DocKind::SQ) {
            add(QStringLiteral("theCG"), 0);
            add(QStringLiteral("theLY"), 0);
            add(QStringLiteral("theJY"), 0);
        }
        if (d_.kind == DocKind::GH) {
            add(QStringLiteral("JYID"), idOf(l.d->sourceLineId));
            add(QStringLiteral("JYT"), docKindByLines(l.d->sourceTable.trimmed())->linesTable);
        }
        billColumns_ = c;
        bills_.push_back(v);
    }

    // The lines' rows, written after every line's other changes, in line
    // order, a hundred rows per statement (one round trip each on a server
    // instead of one per line). Every line of a document has the same columns.
    void writeBills() {
        for (size_t first = 0; first < bills_.size(); first += 100) {
            const size_t n = std::min<size_t>(100, bills_.size() - first);
            QVariantList values;
            for (size_t i = first; i < first + n; ++i) values += bills_[i];
            db_.exec(QStringLiteral("INSERT INTO %1(%2) VALUES%3")
                         .arg(k_.linesTable, billColumns_.join(QLatin1Char(',')), Db::placeholders(int(billColumns_.size()), int(n))),
                     values);
        }
        bills_.clear();
    }

    // What the document adds to the reports' totals of its date, from the
    // values its header and lines were written with.
    void addToPeriodTotals() {
        if (PeriodTotals::codeOf(d_.kind).isEmpty()) return;
        PeriodTotals::Tally t;
        const QByteArray number = number_.toUtf8();
        t.header(d_.kind, number, d_.date.toUtf8(), storageName_.toUtf8());
        for (const Line& l : lines_) t.line(d_.kind, number, l.aid, l.qty, true, l.price, !k_.priceColumn.isEmpty());
        PeriodTotals::apply(db_, {}, t.totals());
    }

    void writeLine(Line& l, int myId) {
        switch (d_.kind) {
        case DocKind::CG:
            if (!l.aid) l.aid = purchaseArticle(l);
            move(l, l.sid, true, k_.saveType);
            writeBill(l, myId);
            db_.exec(QStringLiteral("UPDATE UArticle SET APrice = ? WHERE ID = ?"), {l.price, l.aid});
            countRequest(l);
            break;
        case DocKind::GH: {
            const DocKindInfo* src = docKindByLines(l.d->sourceTable.trimmed());
            // Checked and counted in one statement: of two returns against the
            // same line at once, the second finds what the first returned.
            const QString returned = dialectOf(db_).round4(QStringLiteral("GHCount + ?"));
            db_.exec(QStringLiteral("UPDATE %1 SET GHCount = %2 WHERE ID = ? AND theDel = 0 AND %2 <= theCount + 0.00005")
                         .arg(src->linesTable, returned),
                     {l.qty, idOf(l.d->sourceLineId), l.qty});
            if (db_.changes() != 1) refuse(l.text() + u(" 的归还数大于借用数！"), DocField::Lines, l.d->row, 6);
            move(l, l.sid, true, k_.saveType);
            writeBill(l, myId);
            break;
        }
        case DocKind::DB:
            move(l, l.sid, false, k_.saveType);
            move(l, storage2Id_, true, k_.saveTypeIn);
            writeBill(l, myId);
            break;
        case DocKind::SQ:
            writeBill(l, myId);
            break;
        case DocKind::TH:
        case DocKind::LY:
        case DocKind::JY:
        case DocKind::BS:
        case DocKind::BY: {
            move(l, l.sid, k_.move == StockMove::In, k_.saveType);
            writeBill(l, myId);
            countRequest(l);
            break;
        }
        }
    }

    TfrmDM& dm_;
    Db& db_;
    const DocumentDraft& d_;
    const DocKindInfo& k_;
    std::vector<Line> lines_;
    std::vector<StockMovement> moves_;
    QStringList billColumns_;
    std::vector<QVariantList> bills_;
    QString number_;
    QString storageName_, storage2Name_;
    qlonglong storageId_ = 0, storage2Id_ = 0, supplierId_ = 0;
};

} // namespace

bool stockShort(Db& db, qlonglong articleId, qlonglong storageId, double taken, double* available) {
    const QVariant now = db.scalar(QStringLiteral("SELECT WCount FROM UWare WHERE AID = ? AND SID = ?"), {articleId, storageId});
    const double have = now.isValid() ? Money::round4(now.toDouble()) : 0;
    if (available) *available = have;
    if (session().AllowNegativeStock) return false;
    return taken > have && !Money::equal(taken, have);
}

QString shortageText(Db& db, qlonglong articleId, qlonglong storageId, const QString& ending) {
    QSqlQuery q = db.query(QStringLiteral("SELECT theNum, AName FROM UArticle WHERE ID = ?"), {articleId});
    const QString text = q.next() ? q.value(QStringLiteral("theNum")).toString() + QLatin1Char(' ') + q.value(QStringLiteral("AName")).toString()
                                  : QString::number(articleId);
    q.finish();
    const QVariant stock = db.scalar(QStringLiteral("SELECT WCount FROM UWare WHERE AID = ? AND SID = ?"), {articleId, storageId});
    return text + ending + QStringLiteral("可用库存：%1").arg(Money::text(Money::round4(stock.isValid() ? stock.toDouble() : 0)));
}

QString unusedNumber(TfrmDM& dm, const QString& headerTable) {
    const qint64 day = dm.rowsOfLoginDate(headerTable);
    for (qint64 k = 1;; ++k) {
        const QString number = TfrmDM::numberOf(day + k);
        if (!dm.db().scalar(dialectOf(dm.db()).firstRow(QStringLiteral("SELECT 1 FROM %1 WHERE theNum = ?").arg(headerTable)), {number}).isValid())
            return number;
    }
}

SaveOutcome saveDocument(TfrmDM& dm, const DocumentDraft& draft) {
    Saver s(dm, draft);
    return s.run();
}
