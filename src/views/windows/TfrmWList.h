#pragma once
// The movement ledger of one article in one storage: every ledger row with
// the stock after it, oldest first. Its popup exports the rows ("EXCEL导出",
// right to export) and deletes one row ("删除", right to delete).

#include <QDialog>

class DataGrid;
class QMenu;

class TfrmWList : public QDialog {
    Q_OBJECT
public:
    // caption: storage name, article code and name, " 库存流动记录".
    TfrmWList(QWidget* parent, qlonglong articleId, qlonglong storageId, const QString& caption);

    DataGrid* grid() const { return DBGrid1; }

    void myRef();
    void EXCELE1Click();  // EXCEL导出
    void D1Click();       // 删除 the current row

protected:
    void showEvent(QShowEvent* e) override;

private:
    qlonglong aid_;
    qlonglong sid_;
    bool shown_ = false;
    DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
};
