#pragma once
// Article labels, started from the article query:
//
// - PrintWPTM: one 60 x 30 mm label per article (paper of exactly that size,
//   left and top margins 2 mm): name, type, unit, specification, price and
//   the Code 39 barcode of the article code.
// - PrintWPTMA4: the same labels three across an A4 sheet without margins,
//   columns at 0, 69.33 and 138.67 mm, ten rows a sheet, row after row.
// - The QR label: one 90 x 35 mm page with the QR picture of the article's
//   six-line text (written first to Image/<code>.bmp beside the program) and
//   the six lines beside it.
//
// Positions are those of the label designs in report units (pixels at 96 per
// inch), kept in floating-point millimetres to the device.
//
// A barcode keeps its module of 0.254 mm (whole dots on a printer, wide bars
// three modules): it starts at the left of its box after a quiet zone of ten
// modules and, when the code is long, runs on to the label's printable width
// (the longest code then is 11 characters on the small label, 12 on the A4
// sheet; the program's own article codes have 10). A code that still does not fit, or that
// holds a character Code 39 cannot carry (anything but 0-9, A-Z, space and
// - . $ / + %; lower case is upper-cased), is printed as text with a note
// instead of bars that would scan as something else.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <stdexcept>

#include "app/LabelSettings.h"
#include "platform/Report.h"

class Db;
class QImage;

namespace Labels {

// A label that cannot be made: a code that cannot name a file, a picture that
// cannot be written. The text is the message for the user.
class LabelError : public std::runtime_error {
public:
    explicit LabelError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

struct Article {
    QString code, type, name, standard, unit;
    QVariant price;   // the stored value (null when none)
};

// The articles of a condition of the article query (" AND (...)" clauses with
// '?' and their values), in the order of the table.
QList<Article> articles(Db& db, const QString& condition, const QVariantList& params);
// The articles with these codes, in the order given; codes that match no
// article are added to *missing.
QList<Article> articlesByCode(Db& db, const QStringList& codes, QStringList* missing);

// ---- barcode labels
// The reports of PrintWPTM and PrintWPTMA4.
Reports::Report barcodeLabels(const QList<Article>& list);
Reports::Report barcodeSheet(const QList<Article>& list);
// The longest code a barcode label can carry (small label or A4 sheet).
int longestBarcode(bool a4);
// What a label shows in its barcode box instead of bars; empty when the code
// becomes a barcode.
QString barcodeNote(const QString& code, bool a4);

// Show the labels of the articles of the condition in the print preview
// (the data module's database).
void PrintWPTM(const QString& condition, const QVariantList& params);
void PrintWPTMA4(const QString& condition, const QVariantList& params);

// ---- QR labels
// The QR text of an article: "编码：" code, "分类：", "名称：", "规格：",
// "单位：", "单价：" with the stored price's plain text, joined by CR LF.
QString qrText(const Article& a);
// Image/<code>.bmp beside the program, the folder created when missing.
// Throws LabelError for a code with "/", "\" or "..".
QString qrPicturePath(const QString& code);
// Writes the QR picture of text to file: level Q, one pixel a module, a
// quiet zone of four, version 10 or the smallest above it that holds the
// text; the text is carried exactly ("~" is an ordinary character), as GBK
// bytes, or as UTF-8 bytes after the ECI header of UTF-8. A 32-bit bitmap; an
// earlier file is replaced. Throws LabelError when the text fits no version
// or the file cannot be written.
QImage my2wm(const QString& text, const QString& file,
             LabelSettings::QrEncoding encoding = LabelSettings::QrEncoding::Gbk);
// One QR label page per (code, QR text); writes each picture first.
// Throws LabelError.
Reports::Report qrLabels(const QList<QPair<QString, QString>>& codesAndTexts,
                         LabelSettings::QrEncoding encoding = LabelSettings::QrEncoding::Gbk);
// The QR label of one article in the print preview, in the encoding of the
// label settings; a refusal or a picture that cannot be written is shown as
// an error and nothing is previewed.
bool printQrLabel(const QString& code, const QString& text);

} // namespace Labels
