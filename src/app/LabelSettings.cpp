/*
 * Keeps the QR label encoding in one SDJ row whose theT is "QRText" and whose theName holds
 * "UTF-8" or "GBK".
 */
#include "app/LabelSettings.h"

#include "platform/Db.h"
#include "platform/SqlDialect.h"

namespace LabelSettings {

namespace {
const QString kKey = QStringLiteral("QRText");
const QString kUtf8 = QStringLiteral("UTF-8");
const QString kGbk = QStringLiteral("GBK");
} // namespace

QrEncoding qrEncoding(Db& db) {
    const QVariant v = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT theName FROM SDJ WHERE theT = ? ORDER BY ID")), {kKey});
    // Only the exact text "UTF-8" chooses UTF-8; no row, an empty name or any other text gives
    // GBK.
    return v.toString() == kUtf8 ? QrEncoding::Utf8 : QrEncoding::Gbk;
}

void setQrEncoding(Db& db, QrEncoding encoding) {
    const QString value = encoding == QrEncoding::Utf8 ? kUtf8 : kGbk;
    // When rows with the key exist, every one of them is updated; otherwise one row is inserted.
    if (db.count(QStringLiteral("SELECT ID FROM SDJ WHERE theT = ?"), {kKey}) == 0)
        db.exec(QStringLiteral("INSERT INTO SDJ(theT, theName) VALUES(?, ?)"), {kKey, value});
    else
        db.exec(QStringLiteral("UPDATE SDJ SET theName = ? WHERE theT = ?"), {value, kKey});
}

} // namespace LabelSettings
