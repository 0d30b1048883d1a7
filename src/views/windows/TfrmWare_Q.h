#pragma once
// The stock list "库存物品一览表" (TfrmWare_Q): the stock of every article in
// every storage the user may see, filtered by storage, article data and
// stock state, with its totals; sortable by a click on a column title; the
// hub of the stock views through the grid's popup (flow record, flow report,
// stock correction, ledger, the article's tools, deleting stock rows).
//
// Opened with a stock-state caption as its option ("低于最低库存",
// "高于最高库存"), it chooses that option and lists at once.

#include "views/StockList.h"

#include <QList>
#include <QVariantList>
#include <QWidget>

class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStyledItemDelegate;
class QPushButton;
class QRadioButton;

class TfrmWare_Q : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWare_Q(QWidget* parent = nullptr, const QVariant& option = {});

    DataGrid* grid() const { return DBGrid1; }
    bool hasSearched() const { return searched_; }
    // The option now chosen.
    StockList::State state() const;
    // Chooses an option; like a click on it, this lists at once.
    void chooseState(StockList::State s);
    // The filters as ticked and typed.
    StockList::Filters filters() const;
    // Status texts: "记录数：N", "库存数量：…", "库存金额：…".
    QStringList statusTexts() const;

    void BitBtn1Click();  // 查询
    void BitBtn2Click();  // Excel
    // Runs the last search again (after a change or a deletion), sort kept.
    void myRef();

    // The popup's entries; each does nothing on an empty list.
    void V1Click();  // 查看物品流动记录
    void B1Click();  // 查看物品流动报表
    void K1Click();  // 修改库存数量
    void J1Click();  // 库存流动记录
    void A1Click();  // 附件管理
    void Y1Click();  // 预警设置
    void M1Click();  // 修改物品信息
    void P1Click();  // 修改物品拼音码
    void I1Click();  // 查看图片
    void L1Click();  // 图片列表
    void F1Click();  // 文件下载
    void D1Click();  // 删除
    void Q1Click();  // 全部删除

    QCheckBox* CheckBox[6] = {};             // 仓库名称, 物品编码, 物品分类, 物品名称, 规格型号, 备注
    QComboBox* DBLookupComboBox1 = nullptr;  // storages
    QLineEdit* Edit1 = nullptr;              // 物品编码
    QComboBox* DBLookupComboBox2 = nullptr;  // types
    QLineEdit* Edit2 = nullptr;              // 物品名称 or pinyin initials
    QLineEdit* Edit3 = nullptr;              // 规格型号
    QLineEdit* Edit4 = nullptr;              // 备注
    QRadioButton* RadioButton[StockList::StateCount] = {};

private:
    struct Current {
        int row = -1;
        QString id, aid, sid, code, name, storage, stock;
    };
    Current current() const;
    void run(const StockList::Condition& c);
    void showTotals();
    QAction* addItem(const char* name, const char* caption, void (TfrmWare_Q::*handler)());
    void closeWindow();

    QGroupBox* GroupBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // 查询
    QPushButton* BitBtn2 = nullptr;  // Excel
    QPushButton* BitBtn3 = nullptr;  // 退出
    DataGrid* DBGrid1 = nullptr;
    QLabel* Label1 = nullptr;  // 记录数
    QLabel* Label2 = nullptr;  // 库存数量
    QLabel* Label3 = nullptr;  // 库存金额
    QMenu* PopupMenu1 = nullptr;
    QStyledItemDelegate* amountDelegate_ = nullptr;  // the amount column's format

    StockList::Condition condition_;  // of the last search
    StockList::Totals totals_;
    bool searched_ = false;
    bool choosing_ = false;
};
