#pragma once
// The document query window: one class for the nine members of the member
// table (QueryMembers.h), registered under each member's class name.
//
// Top: the group box "查询条件" with the filters (a check box and its control
// each; changing the control ticks the box), "查询", "Excel" (enabled by the
// first query) and "退出". Below: the header list DBGrid1 and, after a
// splitter, the lines DBGrid2 of the document last clicked (CurrentNum); for
// the purchase and return-to-supplier members a bottom panel with the record
// count and the totals over the date pair. The popup menus PopupMenu1 (print,
// cancel the document, the request's conversions) and PopupMenu2 (line
// editors, loan days, cancel the line) are attached once there is something
// to act on. A withheld right (CanDelete, CanModify) makes its items do
// nothing, silently; the export checks CanExport itself.

#include "documents/QueryMembers.h"
#include "documents/QueryStatements.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// Registers the nine query windows with the window registry.
void registerQueryWindows();

class TfrmDocQuery : public QWidget {
    Q_OBJECT
public:
    TfrmDocQuery(const Query::Member& member, QWidget* parent = nullptr);
    ~TfrmDocQuery() override;

    const Query::Member& member() const { return m_; }

    // "查询": the header list, the totals, then "Excel" is enabled.
    void BitBtn1Click();
    // "Excel": the header list into a workbook.
    void BitBtn2Click();
    // Loads the header list for the ticked filters.
    void myRef();
    // The totals over the date pair (members with totals).
    void myRefhj();
    // A click on a header row: CurrentNum := its number, then its lines.
    void DBGrid1CellClick(int row);
    // Loads the lines of a document.
    void myMXRef(const QString& number);
    QString currentNum() const { return CurrentNum; }

    // Header menu: print the selected document, cancel the current document.
    void P1Click();
    void D1Click();
    // Request conversions into a purchase, a requisition, a loan.
    void C1Click();
    void L1Click();
    void J1Click();
    // Line menu: price, quantity, remark, loan days, cancel the line.
    void P2Click();
    void N3Click();
    void R1Click();
    void A1Click();
    void D2Click();

    // The conditions of the filters as they are now.
    Query::Conditions conditions() const;

    // How modal dialogs (line editors, loan days, entry windows) are run:
    // exec() unless a test installs its own runner.
    static void setDialogRunner(std::function<void(QDialog&)> runner);

    // Components by their names.
    QCheckBox* CheckBox1 = nullptr;  // 编号
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // the date pair
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    std::vector<QCheckBox*> filterBoxes;  // one per member filter, in order
    std::vector<QWidget*> filterControls; // QLineEdit or QComboBox
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    DataGrid* DBGrid1 = nullptr;
    DataGrid* DBGrid2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QLabel* Label1 = nullptr;  // "记录："
    QLabel* Label2 = nullptr;  // "数量："
    QLabel* Label3 = nullptr;  // "金额："

private:
    void buildFilters();
    void buildMenus();
    void convert(const QString& target, const QString& code, const QString& counter, const QString& word);
    void afterLineChange();
    void runDialog(QDialog& dialog);
    void closeWindow();

    const Query::Member& m_;
    QString CurrentNum;
    bool menu1Attached_ = false;
    bool menu2Attached_ = false;
};
