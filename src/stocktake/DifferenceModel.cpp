/*
 * Presents Stocktake::Differences as a flat table of twelve columns. setDifferences replaces the
 * lines and the hide flag inside a model reset, so attached views reload. data() derives each cell
 * from the line: moved lines get a background tint and a movement tooltip, and nonzero differences
 * are coloured by sign. With hide_ set, the book and difference columns are blank. totals() gives
 * the export's totals row under the same header texts.
 */
#include "stocktake/DifferenceModel.h"

#include "platform/Money.h"

#include <QBrush>
#include <QColor>

namespace {
// The enumerators are in the order of headers(); Count is the column count, 12.
enum Col { Code, Name, Standard, Unit, Place, Snapshot, Movement, Expected, Counted, Difference, Price, Amount, Count };

// Only positive values get a "+" prefix; zero and negative values pass through Money::text
// unchanged.
QString signedText(double v) { return v > 0 ? QStringLiteral("+") + Money::text(v) : Money::text(v); }
} // namespace

const QStringList& DifferenceModel::headers() {
    static const QStringList h = {QStringLiteral("物品编码"), QStringLiteral("物品名称"), QStringLiteral("规格型号"),
                                  QStringLiteral("单位"),     QStringLiteral("货位"),     QStringLiteral("开始账面"),
                                  QStringLiteral("期间变动"), QStringLiteral("账面数量"), QStringLiteral("实盘数量"),
                                  QStringLiteral("差异数量"), QStringLiteral("单价"),     QStringLiteral("差异金额")};
    return h;
}

void DifferenceModel::setDifferences(Stocktake::Differences d, bool hideExpected) {
    beginResetModel();
    d_ = std::move(d);
    hide_ = hideExpected;
    endResetModel();
}

int DifferenceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(d_.lines.size());
}
int DifferenceModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count; }

QVariant DifferenceModel::data(const QModelIndex& index, int role) const {
    // Guards against rows beyond the current lines, for example after a reset.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Stocktake::Line& l = d_.lines[static_cast<std::size_t>(index.row())];
    if (role == Qt::BackgroundRole) {
        if (l.moved) return QBrush(QColor(255, 243, 205));
        return {};
    }
    // With both flags set, the two sentences are joined by a newline.
    if (role == Qt::ToolTipRole && (l.moved || l.movedLater)) {
        QString t;
        if (l.moved) t = QStringLiteral("盘点前的出入库 %1，已计入账面数量").arg(signedText(l.movement));
        if (l.movedLater)
            t += (t.isEmpty() ? QString() : QStringLiteral("\n")) +
                 QStringLiteral("盘点后的出入库 %1，照常留在库存中").arg(signedText(l.later));
        return t;
    }
    // Only nonzero differences are coloured, and only when the expected stock is shown; negative
    // and positive get different colours.
    if (role == Qt::ForegroundRole && !hide_ && index.column() == Difference && l.difference != 0)
        return QBrush(l.difference < 0 ? QColor(192, 0, 0) : QColor(0, 0, 192));
    // Columns 5 to 11 (开始账面 onward) are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= Snapshot)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Code: return l.code;
    case Name: return l.name;
    case Standard: return l.standard;
    case Unit: return l.unit;
    case Place: return l.place;
    case Snapshot: return hide_ ? QString() : Money::text(l.snapshot);
    case Expected: return hide_ ? QString() : Money::text(l.expected);
    // 实盘数量 is never hidden, but stays blank for an article that was not counted.
    case Counted: return l.wasCounted ? Money::text(l.counted) : QString();
    case Difference: return hide_ ? QString() : Money::text(l.difference);
    case Price: return Money::text(l.price);
    case Amount: return hide_ ? QString() : Money::text(l.amount);
    // The movement shows even with hide_ set, but only on moved lines.
    case Movement: return l.moved ? signedText(l.movement) : QString();
    default: return {};
    }
}

QVariant DifferenceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal) {
        switch (section) {
        case Snapshot: return QStringLiteral("开始盘点时的账面数量");
        case Movement: return QStringLiteral("开始盘点后、该物品盘点前记账的出入库（入库为正，出库为负）");
        case Expected: return QStringLiteral("该物品盘点时的账面数量：开始账面 + 期间变动");
        case Difference: return QStringLiteral("实盘数量 - 账面数量");
        default: return {};
        }
    }
    if (role != Qt::DisplayRole) return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical) return section + 1;
    // An out-of-range section gives an empty string.
    return headers().value(section);
}

QVariantMap DifferenceModel::totals() const {
    QVariantMap t;
    // The counted total is always present; the other three keys are added only when the expected
    // stock is shown.
    t.insert(QStringLiteral("实盘数量"), Money::text(d_.counted));
    if (!hide_) {
        t.insert(QStringLiteral("账面数量"), Money::text(d_.expected));
        t.insert(QStringLiteral("差异数量"), Money::text(d_.difference));
        t.insert(QStringLiteral("差异金额"), Money::text(d_.amount));
    }
    return t;
}
