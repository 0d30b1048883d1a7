#pragma once
// The item list window of every document kind (TfrmYLB_SQ ... TfrmYLB_BY):
// filters, the list of live lines with counts and totals under it, title-click
// sorting, the article's picture, the export, and in the requisition and loan
// lists the status choice and the return shortcut "归还 &G".
//
//   auto* w = new TfrmItemList(*ItemLists::member("TfrmYLB_JC"), parent, "超出归还天数");
//
// The option "超出归还天数" (loan list) chooses that state and runs the query
// at once, as the main window's overdue reminder asks.

#include "reports/ItemLists.h"
#include "reports/windows/ReportFrame.h"

class QAction;

class TfrmItemList : public ReportFrame {
    Q_OBJECT
public:
    TfrmItemList(const ItemLists::Member& m, QWidget* parent = nullptr, const QVariant& option = {});

    const ItemLists::Member& member() const { return member_; }
    ItemLists::Status status() const;

    void BitBtn1Click() override;  // 查询
    void P1Click();                // 查看图片 &P
    void G1Click();                // 归还 &G

public slots:
    // Runs the list's query again with the filters as they are (after a
    // return opened from this list has been saved).
    void requery();

private:
    ItemLists::Member member_;
};
