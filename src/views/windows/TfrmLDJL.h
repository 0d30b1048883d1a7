#pragma once
// The flow record "物品流动记录" of one article: its data and the storage and
// stock of the stock-list row it was opened from, and six lists of its live
// purchases, requisitions, loans, returns, write-offs and surpluses in every
// storage, newest first. "Excel" writes them all into one workbook.

#include <QDialog>
#include <QList>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLDJL : public QDialog {
    Q_OBJECT
public:
    // articleId empty: the lists stay empty.
    TfrmLDJL(QWidget* parent, const QString& articleId, const QString& storageName, const QString& stock);

    // The six lists in the order purchases, requisitions, loans, returns, write-offs, surpluses.
    const QList<DataGrid*>& grids() const { return grids_; }
    // The shown article values: 物品编码, 物品名称, 规格, 单位, 单价, 所在仓库, 库存数量.
    QStringList values() const;

    void FormShow();
    void BitBtn2Click();  // Excel

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
    QLabel* LabID = nullptr;  // the article's ID (hidden)
    QList<QLineEdit*> edits_;
    QList<DataGrid*> grids_;
    QPushButton* BitBtn2 = nullptr;  // Excel
    QPushButton* BitBtn1 = nullptr;  // 退出
};
