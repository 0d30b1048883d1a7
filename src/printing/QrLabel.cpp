// The QR label of an article: its picture written beside the program, then a
// 90 x 35 mm page with the picture and the six lines of its text.

#include "printing/Labels.h"

#include "app/TfrmDM.h"
#include "master/ArticleQueryLogic.h"
#include "platform/AppPaths.h"
#include "platform/Gbk.h"
#include "platform/Ui.h"
#include "printing/QrEncoder.h"
#include "printing/QrMatrix.h"
#include "printing/QrTables.h"

#include <QDir>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

namespace Labels {

namespace {

using Reports::unitsToMm;

QRectF mm(double left, double top, double width, double height) {
    return QRectF(unitsToMm(left), unitsToMm(top), unitsToMm(width), unitsToMm(height));
}

template <typename T>
void put(QByteArray& out, T v) {
    const T le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), sizeof(T));
}

// A 32-bit BMP (BITMAPINFOHEADER, no compression, rows bottom-up, BGRA).
QByteArray bmp32(const QImage& source) {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const quint32 w = static_cast<quint32>(img.width());
    const quint32 h = static_cast<quint32>(img.height());
    const quint32 pixels = w * h * 4;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(54 + pixels));
    out.append("BM", 2);
    put<quint32>(out, 54 + pixels);
    put<quint32>(out, 0);
    put<quint32>(out, 54);
    put<quint32>(out, 40);
    put<qint32>(out, static_cast<qint32>(w));
    put<qint32>(out, static_cast<qint32>(h));
    put<quint16>(out, 1);
    put<quint16>(out, 32);
    put<quint32>(out, 0);
    put<quint32>(out, pixels);
    put<qint32>(out, 3780);  // 96 dots per inch
    put<qint32>(out, 3780);
    put<quint32>(out, 0);
    put<quint32>(out, 0);
    for (int y = img.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            const char bgra[4] = {static_cast<char>(qBlue(p)), static_cast<char>(qGreen(p)), static_cast<char>(qRed(p)),
                                  static_cast<char>(qAlpha(p))};
            out.append(bgra, 4);
        }
    }
    return out;
}

// The label's symbol as the QR component draws it with the label's settings
// (level Q, one pixel a module, version 10 or the smallest above it that holds
// the text, black on white, the picture fitted to the symbol with its quiet
// zone of four modules): a 32-bit bitmap. A null image when not even version
// 40 holds the text. The label's text is carried exactly: a "~" in a name is
// a "~", not an escape. In UTF-8 the symbol starts with the ECI header of
// UTF-8 (26), so that a reader decodes the bytes as UTF-8.
QImage labelSymbol(const QString& text, LabelSettings::QrEncoding encoding) {
    qr::Encoder enc;
    enc.setEclevel(2);
    enc.setUsejis(false);
    const bool utf8 = encoding == LabelSettings::QrEncoding::Utf8;
    enc.setEci(utf8 ? 26 : -1);
    enc.decodeEscapes(utf8 ? text.toUtf8() : Gbk::encode(text), false);
    qr::Matrix matrix;
    for (int v = 10; v <= 40; ++v) {
        enc.setVersion(v);
        enc.splitData();
        enc.checkParameters(16);
        enc.setCurrent(1);
        if (enc.offset(1) - enc.offset(0) > qr::kMaxSymbolBytes) continue;
        if (!enc.buildSymbol(1, matrix)) continue;
        const int m = matrix.size();
        const int side = qr::versionInfo(enc.version()).modules + 8;
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRect(0, 0, side, side), QColor(255, 255, 255));
        for (int row = 0; row < m; ++row) {
            int col = 0;
            while (col < m) {
                if (!matrix.dark(row, col)) {
                    ++col;
                    continue;
                }
                const int a = col;
                while (col < m && matrix.dark(row, col)) ++col;
                p.fillRect(QRect(4 + a, 4 + row, col - a, 1), QColor(0, 0, 0));
            }
        }
        return image;
    }
    return QImage();
}

} // namespace

QString qrText(const Article& a) {
    FieldValues row;
    row.insert(QStringLiteral("物品编码"), a.code);
    row.insert(QStringLiteral("物品分类"), a.type);
    row.insert(QStringLiteral("物品名称"), a.name);
    row.insert(QStringLiteral("规格型号"), a.standard);
    row.insert(QStringLiteral("单位"), a.unit);
    row.insert(QStringLiteral("单价"), a.price);
    return ArticleQuery::qrText(row);
}

QString qrPicturePath(const QString& code) {
    if (code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')) || code.contains(QStringLiteral("..")) ||
        code.contains(QChar(0)))
        throw LabelError(QStringLiteral("物品编码“%1”含有不能用作文件名的字符（/、\\ 或 ..），无法生成二维码图片。").arg(code));
    const QString folder = AppPaths::appPath() + QStringLiteral("Image");
    if (!QDir().mkpath(folder)) throw LabelError(QStringLiteral("无法创建图片文件夹：") + QDir::toNativeSeparators(folder));
    return folder + QLatin1Char('/') + code + QStringLiteral(".bmp");
}

QImage my2wm(const QString& text, const QString& file, LabelSettings::QrEncoding encoding) {
    QImage picture;
    try {
        picture = labelSymbol(text, encoding);
        if (picture.isNull()) throw LabelError(QStringLiteral("物品信息太长，二维码容纳不下。"));
    } catch (const qr::QRCodeError& e) {
        throw LabelError(QStringLiteral("无法生成二维码：") + e.message());
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bmp32(picture)) < 0 || !out.commit())
        throw LabelError(QStringLiteral("无法写入二维码图片“%1”：%2").arg(QDir::toNativeSeparators(file), out.errorString()));
    return picture;
}

Reports::Report qrLabels(const QList<QPair<QString, QString>>& codesAndTexts, LabelSettings::QrEncoding encoding) {
    Reports::Report r;
    r.title = QStringLiteral("物品二维码");
    r.pageSize = Reports::Report::customPage(90, 35);
    r.margins = QMarginsF(0, 0, 0, 0);
    const QFont font = Reports::Report::font(9);
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    for (const auto& [code, text] : codesAndTexts) {
        const QImage picture = my2wm(text, qrPicturePath(code), encoding);
        Reports::Band b;
        b.height = 35;
        b.picture(mm(10, 10, 110, 110), picture);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (int i = 0; i < 5; ++i) b.text(mm(120, 15 + 20 * i, i == 4 ? 100 : 200, 15), lines.value(i), font, topLeft);
        b.text(mm(220, 95, 100, 15), lines.value(5), font, topLeft);
        r.details.push_back(std::move(b));
    }
    return r;
}

bool printQrLabel(const QString& code, const QString& text) {
    Reports::Report r;
    try {
        r = qrLabels({{code, text}}, LabelSettings::qrEncoding(DM().db()));
    } catch (const LabelError& e) {
        showError(e.text());
        return false;
    }
    r.preview();
    return true;
}

} // namespace Labels
