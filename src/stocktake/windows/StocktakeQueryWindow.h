#pragma once
// The stocktake query "库存盘点查询" (TfrmPD_Q, child window): the filters
// 盘点日期 (a date pair), 盘点仓库 and 状态, each behind its check box; the
// list DBGrid1 of the stocktakes in the user's storages, newest first; and
// the buttons "查询", "打开" (continue counting, which needs the entry
// "库存盘点单", or look at a posted one, in the stocktake window), "打印" (the count sheet; of a posted one the difference report "盘点差异表"), "Excel" (the differences
// of the chosen stocktake), "作废" (a stocktake still being counted; needs the
// right to delete, silently nothing without it) and "退出".

#include <QString>
#include <QWidget>

#include <functional>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QPushButton;

class TfrmPD_Q : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPD_Q(QWidget* parent = nullptr);

    void BitBtn1Click();   // 查询
    void BtnOpenClick();   // 打开
    void BtnPrintClick();  // 打印
    void BtnExcelClick();  // Excel
    void BtnVoidClick();   // 作废
    DataGrid* grid() const { return DBGrid1; }
    QString currentNum() const;

    // How the stocktake window is run: exec() unless a test installs its own runner.
    static void setDialogRunner(std::function<void(QDialog&)> runner);

private:
    QCheckBox* CheckBox1 = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QDateEdit* DateTimePicker2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QComboBox* ComboStatus = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BtnOpen = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnExcel = nullptr;
    QPushButton* BtnVoid = nullptr;
    QPushButton* BtnExit = nullptr;
    DataGrid* DBGrid1 = nullptr;
};
