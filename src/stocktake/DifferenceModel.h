#pragma once
// The differences of a stocktake as a table model (Qt Core only): one row per
// article, the columns 物品编码, 物品名称, 规格型号, 单位, 货位, 开始账面 (the
// snapshot), 期间变动, 账面数量 (the book stock when the article was counted),
// 实盘数量, 差异数量, 单价, 差异金额. An uncounted article shows an empty
// 实盘数量; an article that moved between the snapshot and its count shows
// that net movement ("+3", "-2") and a tinted background, and its tooltip
// also names what was booked after it was counted. With the expected hidden
// (a blind count before posting) 开始账面, 账面数量, 差异数量 and 差异金额 are
// empty.
//
// Columns by index, for the windows: 5 开始账面, 7 账面数量, 9 差异数量, 11 差异金额.
// The spreadsheet export reads it by these headers.

#include "stocktake/Stocktake.h"

#include <QAbstractTableModel>

class DifferenceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setDifferences(Stocktake::Differences d, bool hideExpected);
    const Stocktake::Differences& differences() const { return d_; }
    bool expectedHidden() const { return hide_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The totals row as the export and the window's total line show it.
    QVariantMap totals() const;

    static const QStringList& headers();

private:
    Stocktake::Differences d_;
    bool hide_ = false;
};
