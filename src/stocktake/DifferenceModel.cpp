#include "stocktake/DifferenceModel.h"

#include "platform/Money.h"

#include <QBrush>
#include <QColor>

namespace {
enum Col { Code, Name, Standard, Unit, Place, Expected, Counted, Difference, Price, Amount, Movement, Count };

QString signedText(double v) { return v > 0 ? QStringLiteral("+") + Money::text(v) : Money::text(v); }
} // namespace

const QStringList& DifferenceModel::headers() {
    static const QStringList h = {QStringLiteral("物品编码"), QStringLiteral("物品名称"), QStringLiteral("规格型号"),
                                  QStringLiteral("单位"),     QStringLiteral("货位"),     QStringLiteral("账面数量"),
                                  QStringLiteral("实盘数量"), QStringLiteral("差异数量"), QStringLiteral("单价"),
                                  QStringLiteral("差异金额"), QStringLiteral("期间变动")};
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
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Stocktake::Line& l = d_.lines[static_cast<std::size_t>(index.row())];
    if (role == Qt::BackgroundRole) {
        if (l.moved) return QBrush(QColor(255, 243, 205));
        return {};
    }
    if (role == Qt::ForegroundRole && !hide_ && index.column() == Difference && l.difference != 0)
        return QBrush(l.difference < 0 ? QColor(192, 0, 0) : QColor(0, 0, 192));
    if (role == Qt::TextAlignmentRole && index.column() >= Expected)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case Code: return l.code;
    case Name: return l.name;
    case Standard: return l.standard;
    case Unit: return l.unit;
    case Place: return l.place;
    case Expected: return hide_ ? QString() : Money::text(l.expected);
    case Counted: return l.wasCounted ? Money::text(l.counted) : QString();
    case Difference: return hide_ ? QString() : Money::text(l.difference);
    case Price: return Money::text(l.price);
    case Amount: return hide_ ? QString() : Money::text(l.amount);
    case Movement: return l.moved ? signedText(l.movement) : QString();
    default: return {};
    }
}

QVariant DifferenceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return headers().value(section);
}

QVariantMap DifferenceModel::totals() const {
    QVariantMap t;
    t.insert(QStringLiteral("实盘数量"), Money::text(d_.counted));
    if (!hide_) {
        t.insert(QStringLiteral("账面数量"), Money::text(d_.expected));
        t.insert(QStringLiteral("差异数量"), Money::text(d_.difference));
        t.insert(QStringLiteral("差异金额"), Money::text(d_.amount));
    }
    return t;
}
