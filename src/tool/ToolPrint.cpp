/*
 * Writes document prints and article labels as PDF files. Both commands first take "--pdf FILE"
 * out of the arguments and read the remaining positional ones. openFolder then checks for the
 * database file (skipped for a server folder), makes the folder the program folder and opens its
 * data. print reads one document and lays it out. labels gathers all articles or the named codes
 * and builds the chosen layout. write produces the PDF and reports the path or the reason it
 * failed.
 */
#include "tool/ToolPrint.h"
#include "tool/ToolCommon.h"

#include "app/LabelSettings.h"
#include "app/TfrmDM.h"
#include "platform/AppPaths.h"
#include "platform/Db.h"
#include "printing/DocumentPrint.h"
#include "printing/Labels.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace {

using Tool::err;
using Tool::out;

// Takes "--pdf FILE" out of args; nullopt when it is missing or has no file.
std::optional<QString> takePdf(QStringList& args) {
    // Only the first --pdf is taken. A --pdf with nothing after it counts as missing, and the
    // caller prints the usage.
    const int at = args.indexOf(QStringLiteral("--pdf"));
    if (at < 0 || at + 1 >= args.size()) return std::nullopt;
    const QString file = args.at(at + 1);
    args.remove(at, 2);
    return file;
}

// Opens DIR's database (never creating it) and makes DIR the program folder.
bool openFolder(TfrmDM& dm, const QString& dir) {
    const QString folder = Tool::folderOf(dir);
    // This path is the same Data/db.edb that databaseFileOf builds.
    const QString file = folder + QStringLiteral("/Data/db.edb");
    if (!Tool::usesServer(dir) && !QFileInfo::exists(file)) {
        err() << "找不到数据库文件：" << QDir::toNativeSeparators(file) << "\n";
        return false;
    }
    // The program folder is set before the data are opened, so anything resolved against it, such
    // as the QR pictures' Image folder, refers to DIR.
    AppPaths::setAppPath(folder);
    Tool::openData(dm, folder);
    return true;
}

// The return value is the command's exit status: 0 when the PDF was written, 1 with writePdf's
// reason otherwise.
int write(const Reports::Report& report, const QString& file) {
    QString why;
    if (!report.writePdf(file, &why)) {
        err() << "未写入 PDF：" << why << "\n";
        return 1;
    }
    out() << "已写入：" << QDir::toNativeSeparators(file) << "\n";
    return 0;
}

int printUsage() {
    err() << "用法：kelvora-tool print [DIR] KIND NUMBER --pdf FILE\n";
    return 2;
}

int labelsUsage() {
    err() << "用法：kelvora-tool labels [DIR] barcode|a4|qr --pdf FILE [物品编码...]\n";
    return 2;
}

bool isLabelKind(const QString& s) {
    return s == QLatin1String("barcode") || s == QLatin1String("a4") || s == QLatin1String("qr");
}

} // namespace

int toolPrint(const QStringList& arguments) {
    QStringList args = arguments;
    const std::optional<QString> pdf = takePdf(args);
    // After --pdf is removed, two arguments are KIND NUMBER and three are DIR KIND NUMBER. Without
    // DIR the empty string makes folderOf use the default folder.
    if (!pdf || args.size() < 2 || args.size() > 3) return printUsage();
    const QString dir = args.size() == 3 ? args.takeFirst() : QString();
    const QString kind = args.at(0);
    const QString number = args.at(1);
    // The kind is checked before any database is opened, so an unknown kind exits 1 without
    // touching data.
    if (!DocumentPrint::isKind(kind)) {
        err() << "没有这种单据：" << kind << "（可用：" << DocumentPrint::kinds().join(QStringLiteral(", ")) << "）\n";
        return 1;
    }
    try {
        TfrmDM dm;
        if (!openFolder(dm, dir)) return 1;
        const DocumentPrint::Document doc = DocumentPrint::read(dm.db(), kind, number);
        // A number that matches nothing still writes a blank document; the exit status comes from
        // write.
        if (!doc.found) err() << "没有编号为 " << number << " 的单据，输出的是空白单据。\n";
        return write(DocumentPrint::layout(doc), *pdf);
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
}

int toolLabels(const QStringList& arguments) {
    QStringList args = arguments;
    const std::optional<QString> pdf = takePdf(args);
    if (!pdf || args.isEmpty()) return labelsUsage();
    // DIR comes first when given; a folder named like a label kind is told by a kind after it.
    QString dir;
    // ["qr"] has no DIR. ["qr", "a4"] takes "qr" as DIR and a4 as the kind. ["qr", "X1"] has no
    // DIR and the code X1. ["d", "qr"] takes d as DIR.
    if (!isLabelKind(args.first()) || (args.size() > 1 && isLabelKind(args.at(1)))) dir = args.takeFirst();
    if (args.isEmpty() || !isLabelKind(args.first())) return labelsUsage();
    const QString kind = args.takeFirst();
    try {
        TfrmDM dm;
        if (!openFolder(dm, dir)) return 1;
        QList<Labels::Article> list;
        // Without codes, every article is labelled.
        if (args.isEmpty()) {
            list = Labels::articles(dm.db(), QString(), {});
        } else {
            QStringList missing;
            list = Labels::articlesByCode(dm.db(), args, &missing);
            // One unknown code fails the whole command, before anything is written.
            if (!missing.isEmpty()) {
                err() << "没有这些物品编码：" << missing.join(QStringLiteral(", ")) << "\n";
                return 1;
            }
        }
        if (list.isEmpty()) {
            err() << "没有物品，未写入标签文件：" << QDir::toNativeSeparators(*pdf) << "\n";
            return 1;
        }
        if (kind == QLatin1String("barcode")) return write(Labels::barcodeLabels(list), *pdf);
        if (kind == QLatin1String("a4")) return write(Labels::barcodeSheet(list), *pdf);
        // Each QR label pairs the article code with its QR text, encoded as the database's label
        // settings say.
        QList<QPair<QString, QString>> labels;
        for (const Labels::Article& a : list) labels.append({a.code, Labels::qrText(a)});
        return write(Labels::qrLabels(labels, LabelSettings::qrEncoding(dm.db())), *pdf);
    } catch (const Labels::LabelError& e) {
        err() << e.text() << "\n";
        return 1;
    } catch (const DbError& e) {
        err() << e.text() << "\n";
        return 1;
    }
}
