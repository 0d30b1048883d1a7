#pragma once
// The entry window of the nine stock documents: one design, built from a
// member of EntryMembers. The header (persons, supplier, date, storages,
// pack, remark), the line grid StringGrid1 and the bottom panel with the
// remark, the hints, "保存" (BitBtn1) and "退出" (BitBtn2).
//
// The window gathers what the user entered and hands it to the document
// saves (EntrySave); after a committed save it resets first (grid, header
// edits, defaults), then says so and prints, so that nothing that fails
// after the commit can leave the lines for a second save.
//
// Options (WindowRegistry's QVariant, a QVariantMap):
//   "RequestNum"  the request whose lines fill the purchase, requisition or
//                 loan window when it is shown;
//   "OpenedFrom"  "YLB_JC" or "YLB_LY": a return opened from an item list,
//   "Person"      with the returner for Edit2 and
//   "Line"        the 14 cell texts of row 1 (index 1..13 = columns 1..13).
//                 After its save the list runs its query again and the
//                 return window closes.

#include "documents/EntryMembers.h"
#include "master/windows/FinderHost.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QVariantMap>

class ArticleFinder;
class EntryGrid;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;

class EntryWindow : public QDialog, public FinderHost {
    Q_OBJECT
public:
    EntryWindow(const QString& className, QWidget* parent = nullptr, const QVariantMap& options = {});

    const EntryMember& member() const { return member_; }

    EntryGrid* StringGrid1 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // 保存
    QPushButton* BitBtn2 = nullptr;  // 退出
    QPushButton* Button1 = nullptr;  // 导入采购物品信息 (purchase only)
    QMenu* PopupMenu1 = nullptr;
    QAction* P1 = nullptr;           // 查看图片 &P
    // Under the grid of the windows that take goods out: the current line's
    // article and its stock in the chosen storage now ("0001 签字笔 在 物品仓库 的库存：5").
    QLabel* LabStock = nullptr;
    QString RequestNum;
    QString OpenedFrom;

    QLineEdit* edit(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QLabel* label(const QString& name) const;

    // The grid reset with the header defaults (after create and after a save).
    void myStringLoad();
    // The article lookup of the current line (Enter or a double click).
    void myFindWP();
    // "保存".
    void BitBtn1Click();
    // "查看图片 &P".
    void P1Click();
    // "导入采购物品信息".
    void Button1Click();
    // An article pack chosen: its lines are added from the current line on.
    void DBLookupComboBox2Click();
    // Lines of a request (RequestNum), from the current line on.
    void loadRequest();

    // Writes lines from the current one on; cells[c] goes into column c
    // (index 0 unused). Rows past the last line are left out with a message
    // that says how many. Returns the number of lines written.
    int fillLines(const QList<QStringList>& lines);

    // The amount of a line again (price × quantity), as after a key release.
    void recomputeLine(int row);

    // FinderHost
    QWidget* finderWindow() override { return this; }
    QString lineCell(int row, int column) override;
    // Writing column 1 starts a new line: every cell of the row is emptied
    // first, hidden ones included, so nothing of a previous article stays.
    void setLineCell(int row, int column, const QString& text) override;
    void focusLines() override;

    // The message when lines did not fit into the 99 rows.
    static QString linesLeftOutMessage(int leftOut);

    // Whether any line holds something typed or picked (a cell of columns 1 on).
    bool hasLineData() const;
    // Esc, the close box and "退出": lines not saved are thrown away only
    // after the user said Yes to "明细尚未保存，确定放弃吗？" (No preselected).
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QWidget* top, QWidget* bottom);
    QWidget* makeField(const EntryField& f, QWidget* parent);
    void resetHeader();
    void applyDefaults();
    void focusControl(const QString& name);
    void focusCell(int row, int column);

    void onEnter(int row, int column);
    void onKeyReleased();
    void showLineStock();
    void clearAllLines();
    void storageChosen();
    void rememberStorage();
    void personLookup(QLineEdit* e);
    void supplierLookup();

    // The lookup of the return window over the returner's outstanding lines.
    void findOutstanding(int line);
    // The lookup over the register (purchase, request) or a storage's stock.
    void findArticle(int line);
    bool lookupGuards();
    // "全选" of a finder: fills what fits from the current line, says what was left out.
    void takeOverSelectAll(ArticleFinder& finder);
    // The search found nothing new: the article on another line gets one more.
    bool incrementOtherLine(int line, const QString& articleId);
    void loadReturnLine(const QVariantMap& options);

    QString storageId(const QString& field) const;
    QString storageName(const QString& field) const;

    const EntryMember& member_;
    QMap<QString, QWidget*> controls_;
    // Lines whose quick article entry was closed without an article, with the code it was opened for.
    QHash<int, QString> quickEntryDismissed_;
    bool shown_ = false;
    // The storage the lines belong to: the index of the storage box as the
    // program set it or the user last confirmed it.
    int storageIndex_ = -1;
};
