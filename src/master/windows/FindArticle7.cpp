/*
 * Provides the article finder over the stock of one storage, in six modes held as a lowercase
 * code. The constructor rejects any other code. search() turns the text, the excluded IDs and the
 * storage into an ArticleSearch and hands the built statement and its parameters to the grid.
 * lineCells() and zeroPrice() tell the ArticleFinder base what writeLine puts into each line of
 * the opener.
 */
#include "master/windows/FindArticle7.h"

#include "app/windows/DataGrid.h"
#include "app/Session.h"
#include "master/FindArticleSearch.h"

#include <stdexcept>

namespace {
const QStringList& modes() {
    // The accepted codes, in lowercase: the constructor checks the lowercased mode, so "LY" is
    // taken as "ly".
    static const QStringList m = {"bs", "by", "db", "ly", "jy", "th"};
    return m;
}
} // namespace

TfrmFindArticle7::TfrmFindArticle7(FinderHost& host, const QString& mode)
    : ArticleFinder(host, QStringLiteral("frmFindArticle7"), QStringLiteral("物品 查找"), QSize(880, 440)),
      mode_(mode.toLower()) {
    // The message quotes the mode as the caller passed it, not the lowercased code.
    if (!modes().contains(mode_)) throw std::invalid_argument("TfrmFindArticle7: unknown mode " + mode.toStdString());
}

int TfrmFindArticle7::search(const QString& text, const QStringList& excludedIds, const QString& storageId,
                             const QString& storageName) {
    ArticleSearch s;
    s.text = text;
    s.excludedIds = excludedIds;
    s.storageId = storageId;
    // Surplus may be booked on a stock row of zero or below.
    s.positiveStockOnly = mode_ != QLatin1String("by") && !session().AllowNegativeStock;
    // articleSearchStatement fills params through the pointer; the statement and these values go
    // to setQuery together.
    QVariantList params;
    const QString sql = articleSearchStatement(s, &params);
    // An empty storage name leaves the caption as it already is.
    if (!storageName.isEmpty()) setWindowTitle(storageName + QStringLiteral(" 物品 查找"));
    DBGrid1->setFieldHidden(QStringLiteral("AID"));
    DBGrid1->setQuery(sql, params);
    DBGrid1->setFieldWidths({100, 100, 200, 100, 80, 80, 80, 100});
    return DBGrid1->rowCount();
}

// Only "ly", "jy" and "db" have a switch; "bs", "by" and "th" always keep the prices.
bool TfrmFindArticle7::zeroPrice() const {
    const Session& s = session();
    if (mode_ == QLatin1String("ly")) return s.ZeroPriceLY;
    if (mode_ == QLatin1String("jy")) return s.ZeroPriceJY;
    if (mode_ == QLatin1String("db")) return s.ZeroPriceDB;
    return false;
}

std::vector<LineCell> TfrmFindArticle7::lineCells() const {
    using C = LineCell;
    std::vector<LineCell> cells = articleLineCells();
    if (mode_ == QLatin1String("jy")) {
        // The loan grid shows its loan days in column 9; its hidden cells follow.
        cells.push_back(C::fixedText(9, session().DefReturnDays));
        // In "jy" every hidden cell sits one column later than in the other modes: AID goes to 10
        // instead of 9, and stock goes to 11 instead of 10.
        cells.push_back(C::fromField(10, QStringLiteral("AID")));
        cells.push_back(C::fromField(11, QStringLiteral("库存数量")));
    } else {
        cells.push_back(C::fromField(9, QStringLiteral("AID")));
        cells.push_back(C::fromField(10, QStringLiteral("库存数量")));
    }
    return cells;
}
