#pragma once
// Importing master data from a worksheet: articles (optionally with an
// opening stock), persons and suppliers. Rows that are already in the
// database (by article code, staff number, supplier name) are left as they
// are; missing types, places and departments are created on the way.
//
// Every row is checked before anything is written: a price or quantity that
// is no number, or a value longer than its column even after the cut to its
// byte length, throws SheetError naming the sheet row, and the database stays
// as it was. The writes of one import run in one transaction.

#include "platform/SheetReader.h"

#include <QString>
#include <QStringList>

class TfrmDM;

namespace SheetImport {

// The headers each import reads (their order in the sheet does not matter).
const QStringList& articleHeaders();
const QStringList& personHeaders();
const QStringList& supplierHeaders();

// The same headers with the most characters each import can use of a cell
// (a name as many as its pinyin code can use), for SheetReader::readTable.
const SheetColumns& articleColumns();
const SheetColumns& personColumns();
const SheetColumns& supplierColumns();

// Throws SheetError naming every header the table lacks.
void requireHeaders(const SheetTable& table, const QStringList& headers);

struct ArticleOptions {
    bool saveStock = false;  // book 库存数量 into the storage as "物品导入"
    QString storageId;       // SStorage.ID, required when saveStock
};

// Each returns the number of records inserted. The article import with the
// opening stock also books rows of articles already present; *stockRows
// (when given) gets the number of rows whose stock was booked.
int importArticles(TfrmDM& dm, const SheetTable& table, const ArticleOptions& options, int* stockRows = nullptr);

// What an import did, for the user: "成功导入物品数据 N 条！", with the stock
// rows booked after it when the import booked stock
// ("成功导入物品数据 0 条，记入库存 6 条！").
QString articlesDoneText(int added, int stockRows, bool savedStock);
int importPersons(TfrmDM& dm, const SheetTable& table);
int importSuppliers(TfrmDM& dm, const SheetTable& table);

} // namespace SheetImport
