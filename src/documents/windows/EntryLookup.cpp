// The entry window's lookups and loaded lines: the article lookup on Enter
// or a double click, the person and supplier finders, the lines of a
// request, an article pack, a spreadsheet or a return picked in an item
// list, and the picture of a line's article.
#include "documents/windows/EntryWindow.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "app/TfrmDM.h"
#include "app/windows/LookupBoxes.h"
#include "documents/EntryDraft.h"
#include "documents/windows/EntryGrid.h"
#include "master/FindArticleSearch.h"
#include "master/windows/ArticleTools.h"
#include "master/windows/Find.h"
#include "master/windows/FindArticle4.h"
#include "master/windows/FindArticle6.h"
#include "master/windows/FindArticle7.h"
#include "master/windows/FindProson.h"
#include "platform/AppPaths.h"
#include "platform/Guard.h"
#include "platform/Money.h"
#include "platform/SheetReader.h"
#include "platform/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>

#include <functional>
#include <memory>

// Looks up articles for the entry grid's lines and loads prepared lines into it. Enter or a double
// click on a line's code cell reaches myFindWP. It checks the header through lookupGuards, then
// opens the finder for the kind: the returner's outstanding loans for GH, storage stock rows for
// stock-bound kinds, and the article register for the rest. A single hit is written straight into
// the line. Several hits open the finder modally, with its select-all action redirected to fill
// consecutive lines. Requests, packs, spreadsheets and a picked return arrive as lists of cells
// that fillLines writes downward from the current line, reporting the lines that did not fit.
QString EntryWindow::linesLeftOutMessage(int leftOut) { return leftOutText(leftOut); }

// ---- Article lookup ----------------------------------------------------------

void EntryWindow::myFindWP() {
    const int line = currentLine();
    if (line < 1 || line > EntryGrid::Lines) return;
    if (!lineCell(line, member_.articleIdColumn).isEmpty()) return;  // the line holds its article
    // lookupGuards has already shown its message and moved the focus, so returning quietly is
    // enough here.
    if (!lookupGuards()) return;
    // A return (GH) chooses among the returner's outstanding borrowed articles instead of
    // searching the register.
    if (member_.kind == DocKind::GH) findOutstanding(line);
    else findArticle(line);
}

// The checks run in order and the first failure wins: the returner for GH, then, only for
// stock-bound kinds, the source storage, the destination storage when the kind has one, and the
// two storages differing.
bool EntryWindow::lookupGuards() {
    // Each refusal shows its text, focuses the offending field and yields false, so every check is
    // a single return.
    auto refuse = [this](const QString& text, const QString& field) {
        showMessage(text);
        focusControl(field);
        return false;
    };
    if (member_.kind == DocKind::GH && controlText(member_.mainPerson).isEmpty())
        return refuse(QStringLiteral("归还人 不能为空！请选择 归还人！"), member_.mainPerson);
    if (!member_.stockBound) return true;
    if (storageId(member_.storageField).isEmpty()) return refuse(member_.storageMissing, member_.storageField);
    if (!member_.destinationField.isEmpty()) {
        if (storageId(member_.destinationField).isEmpty())
            return refuse(QStringLiteral("入库仓库 不能为空！请选择 入库仓库！"), member_.destinationField);
        // The storages are compared by the names shown in their boxes, not by their ids.
        if (storageName(member_.storageField) == storageName(member_.destinationField))
            return refuse(QStringLiteral("调拨仓库 不能和 入库仓库 相同！"), member_.storageField);
    }
    return true;
}

void EntryWindow::findArticle(int line) {
    const QString text = lineCell(line, 1);
    // The first search passes these article ids as excluded, so an article already entered is not
    // offered again.
    const QStringList others = idsInColumn(member_.articleIdColumn, line);
    std::unique_ptr<ArticleFinder> finder;
    std::function<int(const QStringList&)> search;
    // Stock-bound kinds search the chosen storage's stock rows with TfrmFindArticle7; the others
    // search the register with TfrmFindArticle6. search hides the difference so that the same
    // search can be rerun below with another exclusion list.
    if (member_.stockBound) {
        auto* f = new TfrmFindArticle7(*this, member_.finderMode);
        finder.reset(f);
        const QString sid = storageId(member_.storageField);
        const QString sname = storageName(member_.storageField);
        // The lambda holds the raw pointer owned by finder, so search may only run while finder
        // still holds that object, that is, before the reset further down.
        search = [f, text, sid, sname](const QStringList& excluded) { return f->search(text, excluded, sid, sname); };
    } else {
        auto* f = new TfrmFindArticle6(*this, member_.finderMode);
        finder.reset(f);
        search = [f, text](const QStringList& excluded) { return f->search(text, excluded); };
    }
    const int n = search(others);
    // One hit goes into the line from result row 0, and the cursor moves to the next line's code
    // cell, stopping at the last line.
    if (n == 1) {
        finder->writeLine(0, line);
        StringGrid1->setCurrentCell(qMin(line + 1, EntryGrid::Lines), 1);
        return;
    }
    if (n > 1) {
        takeOverSelectAll(*finder);
        // The cursor only advances if the dialog was accepted, the current line is unchanged and
        // the line now has an article id; the select-all handler may already have moved the cursor
        // itself.
        if (ArticleTools::runModal(finder.get()) == QDialog::Accepted && currentLine() == line &&
            !lineCell(line, member_.articleIdColumn).isEmpty())
            StringGrid1->setCurrentCell(qMin(line + 1, EntryGrid::Lines), 1);
        return;
    }
    // Nothing new: the article may be on another line already.
    const int withOthers = text.isEmpty() ? -1 : search({});
    if (withOthers == 1) {
        // The finder's result column that holds the article id is AID for stock rows and ID for
        // register rows.
        const QString field = member_.stockBound ? QStringLiteral("AID") : QStringLiteral("ID");
        if (incrementOtherLine(line, finder->DBGrid1->text(0, field))) return;
    }
    // Kinds with a quick entry offer to create the unknown code instead of reporting it missing.
    if (!member_.quickEntry.isEmpty()) {
        // Dismissed once for this line's code, the quick entry stays shut
        // until the code changes: Enter then moves on through the line.
        if (quickEntryDismissed_.value(line) == text) return;
        finder.reset();
        // A quick entry that returns false records this code for this line in
        // quickEntryDismissed_; myStringLoad empties that record.
        if (!ArticleTools::quickEntry(*this, member_.quickEntry, text)) quickEntryDismissed_.insert(line, text);
        return;
    }
    // This case is for a surplus (BY) whose code matched nothing even with no exclusions. A plain
    // register search then tells an article that has no stock row in this storage apart from one
    // that does not exist.
    if (member_.kind == DocKind::BY && withOthers == 0) {
        // A surplus is booked onto a stock row the storage already has. An
        // article of the register without one there is named as such, not
        // as missing.
        QVariantList params;
        const QString sql = articleSearchStatement(ArticleSearch{text, {}, QString(), false}, &params);
        QSqlQuery q = DM().db().query(sql, params);
        int found = 0;
        QString article;
        // Every matching row is counted, but only the first row's columns 0 and 2 are kept. With
        // more than one match, the message quotes the typed text instead.
        while (q.next())
            if (++found == 1) article = q.value(0).toString() + QLatin1Char(' ') + q.value(2).toString();
        if (found > 0) {
            showMessage(QStringLiteral("%1 没有 %2 的库存记录，不能报溢！报溢只能录入该仓库已有库存记录的物品。")
                            .arg(storageName(member_.storageField), found == 1 ? article : QStringLiteral("“%1”").arg(text)));
            focusCell(line, 1);
            return;
        }
    }
    // One message covers both an unknown article and one already on a line.
    showMessage(QStringLiteral("物品不存在或已选择！请重新录入！"));
    focusCell(line, 1);
}

// The first other line holding the id gets one more unit. Its quantity (column 6) is rounded to
// four places and its amount (column 7) is set to price (column 5) times the new quantity;
// unparsable cells count as 0. For example, a quantity of 2 at a price of 3.5 becomes 3 and 10.5.
// The line being typed is then cleared. The method returns false for an empty id or when no other
// line has it.
bool EntryWindow::incrementOtherLine(int line, const QString& articleId) {
    if (articleId.isEmpty()) return false;
    for (int r = 1; r <= EntryGrid::Lines; ++r) {
        if (r == line || lineCell(r, member_.articleIdColumn) != articleId) continue;
        double quantity = 0, price = 0;
        if (!Money::parse(lineCell(r, 6), &quantity)) quantity = 0;
        if (!Money::parse(lineCell(r, 5), &price)) price = 0;
        quantity = Money::round4(quantity + 1);
        StringGrid1->setCellText(r, 6, Money::text(quantity));
        StringGrid1->setCellText(r, 7, Money::text(price * quantity));
        StringGrid1->clearLine(line);
        focusCell(line, 1);
        return true;
    }
    return false;
}

void EntryWindow::findOutstanding(int line) {
    TfrmFindArticle4 f(*this);
    f.setWindowTitle(controlText(member_.mainPerson) + QStringLiteral(" 借用 物品 查找"));
    // Any count other than one, zero included, opens the finder below.
    const int n = f.myRef();
    if (n == 1) {
        f.writeLine(0, line);
        StringGrid1->setCurrentCell(qMin(line + 1, EntryGrid::Lines), 1);
        return;
    }
    takeOverSelectAll(f);
    if (ArticleTools::runModal(&f) == QDialog::Accepted && currentLine() == line &&
        !lineCell(line, member_.articleIdColumn).isEmpty())
        StringGrid1->setCurrentCell(qMin(line + 1, EntryGrid::Lines), 1);
}

void EntryWindow::takeOverSelectAll(ArticleFinder& finder) {
    // "全选" here fills the lines that are left and says how many did not fit.
    QObject::disconnect(finder.A1, &QAction::triggered, nullptr, nullptr);
    ArticleFinder* f = &finder;
    // The handler fills lines from the current one down, capped at the last line. For example,
    // with 5 lines left and 8 results, 5 are written and 3 are reported. The finder is the
    // connection's context, so the connection ends with the finder.
    connectGuarded(finder.A1, &QAction::triggered, &finder, [this, f] {
        const int rows = f->resultCount();
        const int start = currentLine();
        if (rows == 0 || start < 1) return;
        const int fits = qMin(rows, EntryGrid::Lines - start + 1);
        for (int i = 0; i < fits; ++i) f->writeLine(i, start + i, true);
        StringGrid1->setCurrentCell(qMin(start + fits, EntryGrid::Lines), 1);
        f->accept();
        if (rows > fits) showMessage(linesLeftOutMessage(rows - fits));
    });
}

// ---- Persons and suppliers ---------------------------------------------------

void EntryWindow::personLookup(QLineEdit* e) {
    TfrmFindProson f(*this);
    // The finder is given a target built as prefix, edit name and ".Text", together with the
    // edit's text as its search. Acceptance moves the focus to the next field.
    f.setTarget(member_.personPrefix + QLatin1Char('.') + e->objectName() + QStringLiteral(".Text"));
    f.setSearchText(e->text());
    if (ArticleTools::runModal(&f) == QDialog::Accepted) focusNextChild();
}

void EntryWindow::supplierLookup() {
    // A purchase (CG) searches with "CG"; every other kind that reaches here uses "TH". The search
    // runs on Edit1's text.
    TfrmFind f(*this, member_.kind == DocKind::CG ? QStringLiteral("CG") : QStringLiteral("TH"));
    f.search(controlText(QStringLiteral("Edit1")));
    ArticleTools::runModal(&f);
}

// ---- Loaded lines --------------------------------------------------------------

int EntryWindow::fillLines(const QList<QStringList>& lines) {
    int row = qMax(1, currentLine());
    int written = 0;
    for (const QStringList& cells : lines) {
        if (row > EntryGrid::Lines) break;
        StringGrid1->clearLine(row);
        for (int c = 1; c < cells.size() && c <= StringGrid1->lastColumn(); ++c) StringGrid1->setCellText(row, c, cells.at(c));
        ++written;
        ++row;
    }
    StringGrid1->setCurrentCell(qMin(row, EntryGrid::Lines), 1);
    if (written < lines.size()) showMessage(linesLeftOutMessage(int(lines.size()) - written));
    return written;
}

void EntryWindow::loadRequest() {
    const DocKind kind = member_.kind;
    const RequestPrefill p = requestPrefill(DM(), kind, RequestNum, storageId(member_.storageField));
    // The header is filled only when the request was found; its lines are loaded either way.
    if (p.found) {
        setControlText(member_.mainPerson, p.person);
        setControlText(member_.handler, p.handler);
        if (!member_.departmentLabel.isEmpty()) setControlText(member_.departmentLabel, p.department);
        setControlText(member_.remark, p.remark);
    }
    QList<QStringList> lines;
    for (const DraftLine& l : p.lines) lines << EntryDraft::cellsOf(member_, l);
    fillLines(lines);
    // Articles of the request that no longer exist are reported apart from the lines that did not
    // fit.
    if (p.deleted > 0) showMessage(deletedLeftOutText(p.deleted));
}

void EntryWindow::DBLookupComboBox2Click() {
    const QComboBox* box = combo(member_.packField);
    const QString pack = box ? lookupKey(box) : QString();
    // A pack box with no chosen key loads nothing.
    if (pack.isEmpty()) return;
    int deleted = 0;
    const std::vector<PrefillLine> pl = packPrefill(DM(), member_.kind, pack, storageId(member_.storageField), &deleted);
    QList<QStringList> lines;
    for (const DraftLine& l : pl) lines << EntryDraft::cellsOf(member_, l);
    fillLines(lines);
    if (deleted > 0) showMessage(deletedLeftOutText(deleted));
    focusLines();
}

void EntryWindow::loadReturnLine(const QVariantMap& options) {
    OpenedFrom = options.value(QStringLiteral("OpenedFrom")).toString();
    // Only a return picked in the YLB_JC or YLB_LY lists keeps OpenedFrom, which BitBtn1Click uses
    // after saving; any other value is cleared and nothing is loaded.
    if (OpenedFrom != QLatin1String("YLB_JC") && OpenedFrom != QLatin1String("YLB_LY")) {
        OpenedFrom.clear();
        return;
    }
    // The returner first: changing the returner empties the lines.
    setControlText(member_.mainPerson, options.value(QStringLiteral("Person")).toString());
    const QStringList cells = options.value(QStringLiteral("Line")).toStringList();
    StringGrid1->clearLine(1);
    for (int c = 1; c < cells.size() && c <= StringGrid1->lastColumn(); ++c) StringGrid1->setCellText(1, c, cells.at(c));
    StringGrid1->setCurrentCell(1, 6);  // the quantity: lowered for a partial return
}

// ---- The purchase's lines from a spreadsheet --------------------------------------

void EntryWindow::Button1Click() {
    const QString file = Ui::get().openFileName(QStringLiteral("导入采购物品信息"),
                                                QStringLiteral("Excel文件(*.xls);;Excel文件(*.xlsx)"));
    if (file.isEmpty()) return;
    SheetTable t;
    // Only the reading of the file is inside the try; a SheetError shows its own text and the
    // import stops.
    try {
        // The worksheet "Sheet1", each cell kept as far as its grid cell can take it.
        static const SheetColumns use = {{QStringLiteral("物品编码"), 16}, {QStringLiteral("物品名称"), 50},
                                         {QStringLiteral("规格型号"), 20}, {QStringLiteral("单位"), 10},
                                         {QStringLiteral("单价"), 40},     {QStringLiteral("数量"), 40},
                                         {QStringLiteral("金额"), 40},     {QStringLiteral("备注"), 50}};
        t = SheetReader::readTable(file, QStringLiteral("Sheet1"), use);
    } catch (const SheetError& e) {
        showMessage(e.text());
        return;
    }
    // Each heading is looked up by its name in the first row, so the columns may come in any
    // order. All eight must be present, and the missing ones are listed together.
    static const char* const heads[] = {"物品编码", "物品名称", "规格型号", "单位", "单价", "数量", "金额", "备注"};
    QList<int> at;
    QStringList missing;
    for (const char* h : heads) {
        const int c = t.column(QString::fromUtf8(h));
        if (c < 0) missing << QString::fromUtf8(h);
        at << c;
    }
    if (!missing.isEmpty()) {
        showMessage(QStringLiteral("工作表 Sheet1 的第一行缺少列：%1！请检查文件。").arg(missing.join(QStringLiteral("、"))));
        return;
    }
    // Imported rows replace rows 1, 2, 3, ... and carry no article: the save
    // matches or creates each by its code.
    QList<QStringList> lines;
    for (const QStringList& record : t.rows) {
        // The empty cell 0 makes the eight values land in columns 1 to 8, since fillLines skips
        // index 0.
        QStringList cells(1);
        for (int i = 0; i < 8; ++i) cells << record.value(at.at(i)).trimmed();
        lines << cells;
    }
    StringGrid1->setCurrentCell(1, 1);
    fillLines(lines);
}

// ---- Picture ------------------------------------------------------------------

void EntryWindow::P1Click() {
    const int line = currentLine();
    if (line < 1) return;
    const QString id = lineCell(line, member_.articleIdColumn);
    // A line without an article id has no picture to open.
    if (id.isEmpty()) return;
    ArticleTools::openPictureFile(this, lineCell(line, 1) + QLatin1Char(' ') + lineCell(line, 2),
                                  AppPaths::appPath() + QStringLiteral("Image/") + id + QStringLiteral(".jpg"));
}
