#pragma once
// The stocktake window "库存盘点单" (TfrmPD, modal).
//
// Top: "盘点信息" — the storage, an optional article type and place (each
// behind its check box), "包括无库存物品", "盲盘", handler and approver
// (chosen from the people, or typed), remark and "开始盘点"; once a
// stocktake is open they show its values, locked, with its number and
// status, and a posted count whose write-off or surplus was changed since
// says so in red.
//
// Tab "录入实盘": the code edit EditCode (a scanner types the code and Enter:
// the count grows by 1; pinyin initials or the start of a code list the
// articles in ListFind to pick from), the quantity edit EditQty (a typed
// quantity and Enter sets the count), and GridCount, the articles counted,
// those counted before (by hand, scanner or import) first. No message box
// takes the keyboard while counting: an unknown code or an article outside
// the snapshot goes, with a beep, into the visible "待处理" list
// (ListPending, repeated scans of one code added up) and the next scan is
// counted as usual; a pending article is taken into the count by Enter or a
// double click on it (one question), an entry removed by "移除". "导入实盘"
// reads a counts sheet; "打印" offers the blank count sheet and the
// difference report "盘点差异表".
//
// Tab "盘点差异": per article the snapshot's book stock, the movement
// between the snapshot and its count, the book stock at the count, counted,
// difference and amount, with "只看差异", "未盘物品按零处理", the totals,
// "打印差异表", "过账" and "Excel". On a blind count the book stock stays
// hidden on this tab until posting (the counting side); the supervisor's
// review is the difference report and the posting question, which name the
// totals. A posted or voided stocktake is read-only.
//
// Opened with an option (a stocktake number), the window continues that
// stocktake.

#include <QDialog>
#include <QHash>
#include <QString>

class DataGrid;
class QAbstractTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace Stocktake {
struct CountOutcome;
}
class DifferenceModel;

// Registers TfrmPD and TfrmPD_Q with the window registry.
void registerStocktakeWindows();

class TfrmPD : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPD(QWidget* parent = nullptr, const QString& number = QString());
    ~TfrmPD() override;

    QString number() const { return number_; }
    // Opens a stocktake (empty: none, the start form).
    void load(const QString& number);

    // "开始盘点".
    void BtnStartClick();
    // Enter in EditCode: a code counts 1, anything else lists the articles.
    void EditCodeEnter();
    // Enter in EditQty: the article of EditCode (empty: the one counted last)
    // takes the typed quantity (empty: adds 1).
    void EditQtyEnter();
    // An article picked in ListFind.
    void ListFindChosen(int row);
    // Enter or a double click on an entry of "待处理"; "移除".
    void ListPendingChosen(int row);
    void BtnPendingRemoveClick();
    // "导入实盘", "打印盘点表", "打印差异表", "过账", "Excel", "刷新".
    void BtnImportClick();
    void BtnPrintClick();
    void BtnPrintDiffClick();
    void BtnPostClick();
    void BtnExcelClick();
    void refreshDifferences();

    QTableWidget* countGrid() const { return GridCount; }
    QListWidget* pendingList() const { return ListPending; }
    QAbstractTableModel* differenceModel() const;
    QString totalsText() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void showCount(const Stocktake::CountOutcome& o);
    void enter(const QString& code, const QString& quantity, bool set);
    void lockHeader(bool locked);
    void addPending(const Stocktake::CountOutcome& o, const QString& code, const QString& quantity, bool set);
    // After a refusal because the count was posted or voided meanwhile.
    void reloadIfClosed();

    // An unknown code or an outside article waiting in "待处理".
    struct Pending {
        QString code, name;
        bool unknown = false;
        int scans = 0;          // scans of it (each counts 1)
        QString quantity;       // a typed quantity (sets the count), empty: scans only
    };
    QList<Pending> pending_;
    void showPending();

    QString number_;
    QHash<qlonglong, int> rows_;   // article -> its row in GridCount
    QString lastCode_;             // the article counted last (EditQty without a code)
    bool blind_ = false;
    bool open_ = false;   // being counted

    QComboBox* DBLookupComboBox1 = nullptr;   // storage
    QCheckBox* CheckType = nullptr;
    QComboBox* ComboType = nullptr;
    QCheckBox* CheckPlace = nullptr;
    QComboBox* ComboPlace = nullptr;
    QCheckBox* CheckZero = nullptr;
    QCheckBox* CheckBlind = nullptr;
    QComboBox* ComboHandler = nullptr;
    QComboBox* ComboApprover = nullptr;
    QLineEdit* EditRemark = nullptr;
    QPushButton* BtnStart = nullptr;
    QLabel* LabNum = nullptr;

    QTabWidget* Tabs = nullptr;
    QLineEdit* EditCode = nullptr;
    QLineEdit* EditQty = nullptr;
    QListWidget* ListFind = nullptr;
    QLabel* LabLast = nullptr;
    QTableWidget* GridCount = nullptr;
    QListWidget* ListPending = nullptr;
    QLabel* LabPending = nullptr;
    QPushButton* BtnPendingRemove = nullptr;
    QPushButton* BtnImport = nullptr;
    QPushButton* BtnPrint = nullptr;

    QCheckBox* CheckOnly = nullptr;
    QCheckBox* CheckZeroUn = nullptr;
    QPushButton* BtnRefresh = nullptr;
    QTableView* GridDiff = nullptr;
    DifferenceModel* diffModel_ = nullptr;
    QLabel* LabTotals = nullptr;
    QPushButton* BtnPost = nullptr;
    QPushButton* BtnPrintDiff = nullptr;
    QPushButton* BtnExcel = nullptr;
    QPushButton* BtnExit = nullptr;
};
