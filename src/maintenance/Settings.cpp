/*
 * Reads, checks and writes the single SMRX defaults row and the SUnit organisation name, replaces
 * or removes the background picture beside the program, and builds the About box texts. Each save
 * runs its check first and throws DbError before anything is written. It then writes inside a
 * Transaction within the closure handed to WriteRetry::run. The background is copied to a
 * temporary file and put in place with one TempFiles::replace, so a failed copy leaves the old
 * picture.
 */
#include "maintenance/Settings.h"

#include "app/Session.h"
#include "platform/Db.h"
#include "platform/Gbk.h"
#include "platform/TempFiles.h"
#include "platform/WriteRetry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Settings {

Defaults loadDefaults(Db& db, const QString& appPath) {
    Defaults d;
    // Columns are read by position below, so this select list and the indices 0 to 13 must stay in
    // the same order; with no row 1 the Defaults keep their member defaults (storage "0", return
    // days "7").
    QSqlQuery q = db.query(QStringLiteral("select theCK,theJBR,theCGR,theFKC,theTX,theGH,YJMin,YJMax,thePZR,Z_LY,Z_JY,Z_GH,"
                                          "Z_DB,ImgPath from SMRX  WHERE (ID = 1)"));
    if (q.next()) {
        // A NULL storage reads as "0", the same as no preset storage; a stored 3 becomes "3".
        d.storageId = q.value(0).isNull() ? QStringLiteral("0") : QString::number(q.value(0).toLongLong());
        d.handler = q.value(1).toString();
        d.buyer = q.value(2).toString();
        d.negativeStock = q.value(3).toInt() != 0;
        d.remindOverdue = q.value(4).toInt() != 0;
        // NULL return days come back empty, which checkDefaults refuses, so such a row must be
        // filled in before it can be saved.
        d.returnDays = q.value(5).isNull() ? QString() : QString::number(q.value(5).toLongLong());
        d.warnBelowMin = q.value(6).toInt() != 0;
        d.warnAboveMax = q.value(7).toInt() != 0;
        d.approver = q.value(8).toString();
        d.zeroLY = q.value(9).toInt() != 0;
        d.zeroJY = q.value(10).toInt() != 0;
        d.zeroGH = q.value(11).toInt() != 0;
        d.zeroDB = q.value(12).toInt() != 0;
        d.pictureFolder = q.value(13).toString();
    }
    // Applied after the read, so both a missing row and an empty ImgPath give appPath + "Image",
    // joined without adding a separator.
    if (d.pictureFolder.isEmpty()) d.pictureFolder = appPath + QStringLiteral("Image");
    d.qrEncoding = LabelSettings::qrEncoding(db);
    return d;
}

Problem checkDefaults(const Defaults& d) {
    const QString days = d.returnDays.trimmed();
    if (days.isEmpty()) return {QStringLiteral("归还天数 不能为空！"), QStringLiteral("Edit4")};
    // Only ASCII digits and at most four of them, so toInt cannot overflow; "0012" passes as 12,
    // an inner space or "10000" is refused.
    bool ok = days.size() <= 4;
    for (QChar c : days) ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok || days.toInt() > kMaxReturnDays)
        return {QStringLiteral("归还天数 必须是 0 到 %1 之间的整数！").arg(kMaxReturnDays), QStringLiteral("Edit4")};
    bool idOk = false;
    // Any integer passes, including "0" for no preset storage; text that is not a number is
    // refused.
    d.storageId.toLongLong(&idOk);
    if (!idOk) return {QStringLiteral("仓库名称 不正确！"), QStringLiteral("DBLookupComboBox1")};
    // Counted in GBK bytes, so 25 Chinese characters already fill 50.
    if (Gbk::byteLength(d.pictureFolder) > kPictureFolderWidth)
        return {QStringLiteral("图片路径 不能超过 %1！请选择较短的路径。").arg(Gbk::limitText(kPictureFolderWidth)),
                QStringLiteral("Edit1")};
    return {};
}

void saveDefaults(Db& db, const Defaults& d) {
    const Problem p = checkDefaults(d);
    if (!p.ok()) throw DbError(p.message);
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        // Row 1 is created first so that the UPDATE below always finds a row to change.
        if (db.count(QStringLiteral("select ID from SMRX where ID=1")) == 0)
            db.exec(QStringLiteral("insert into SMRX(ID) values(1)"));
        db.exec(QStringLiteral("Update SMRX Set theCK=?,theJBR=?,theCGR=?,theFKC=?,theTX=?,theGH=?,YJMin=?,YJMax=?,thePZR=?,"
                               "Z_LY=?,Z_JY=?,Z_GH=?,Z_DB=?,ImgPath=? Where ID=1"),
                {d.storageId.toLongLong(), d.handler, d.buyer, int(d.negativeStock), int(d.remindOverdue),
                 d.returnDays.trimmed().toInt(), int(d.warnBelowMin), int(d.warnAboveMax), d.approver, int(d.zeroLY),
                 int(d.zeroJY), int(d.zeroGH), int(d.zeroDB), d.pictureFolder});
        // Written in the same transaction, so the QR encoding commits or rolls back together with
        // the SMRX row.
        LabelSettings::setQrEncoding(db, d.qrEncoding);
        tx.commit();
        // The session is changed only after the commit has returned, so a failed save leaves the
        // session's defaults as they were.
        Session& s = session();
        s.DefStorageID = d.storageId;
        s.DefHandler = d.handler;
        s.DefBuyer = d.buyer;
    });
}

QString loadUnitName(Db& db) {
    QSqlQuery q = db.query(QStringLiteral("select UName from SUnit"));
    // Takes whichever row comes first; there is no ORDER BY.
    return q.next() ? q.value(0).toString() : QString();
}

QString checkUnitName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("单位名称 不能为空！");
    if (Gbk::byteLength(name) > kUnitNameWidth)
        return QStringLiteral("单位名称 不能超过 %1！").arg(Gbk::limitText(kUnitNameWidth));
    return QString();
}

void saveUnitName(Db& db, const QString& name) {
    const QString problem = checkUnitName(name);
    if (!problem.isEmpty()) throw DbError(problem);
    WriteRetry::run(db, [&] {
        Transaction tx(db);
        // An empty table gets one row; otherwise the UPDATE without WHERE gives every row the same
        // name.
        if (db.count(QStringLiteral("select ID from SUnit")) == 0)
            db.exec(QStringLiteral("insert into SUnit(UName) values(?)"), {name});
        else
            db.exec(QStringLiteral("Update SUnit Set UName=?"), {name});
        tx.commit();
    });
}

QString backgroundFile(const QString& appPath) { return appPath + QStringLiteral("bj.jpg"); }

bool replaceBackground(const QString& source, const QString& appPath, QString* error) {
    const QString target = backgroundFile(appPath);
    if (!QFileInfo(source).isFile()) {
        *error = QStringLiteral("文件不存在：%1").arg(source);
        return false;
    }
    QImageReader reader(source);
    if (!reader.canRead()) {
        *error = QStringLiteral("所选文件不是可以显示的图片：%1").arg(source);
        return false;
    }
    // The process ID keeps two running copies of the program from sharing one temporary file;
    // QFile::copy refuses an existing destination, hence the removal first.
    const QString tmp = appPath + QStringLiteral(".bj.jpg.part-") + QString::number(QCoreApplication::applicationPid());
    if (QFile::exists(tmp)) QFile::remove(tmp);
    QFile in(source);
    if (!in.copy(tmp)) {
        *error = in.errorString() + QStringLiteral("：") + source;
        QFile::remove(tmp);
        return false;
    }
    QString why;
    if (!TempFiles::replace(tmp, target, &why)) {
        *error = why + QStringLiteral("：") + target;
        QFile::remove(tmp);
        return false;
    }
    return true;
}

bool removeBackground(const QString& appPath, QString* error) {
    QFile f(backgroundFile(appPath));
    // A picture that is already missing counts as removed.
    if (!f.exists()) return true;
    if (!f.remove()) {
        *error = f.errorString() + QStringLiteral("：") + f.fileName();
        return false;
    }
    return true;
}

QString productName() { return QStringLiteral("Kelvora物品管理软件"); }
QString webAddress() { return QStringLiteral("https://www.kelvora.example/"); }
QString versionLine(const QString& versionText, const QString& serverWhere) {
    // An empty serverWhere marks the single-user edition; otherwise the data's location follows on
    // a line of its own.
    if (serverWhere.isEmpty()) return versionText + QStringLiteral(" 单机版");
    return versionText + QStringLiteral(" 网络版\n") + serverWhere;
}

} // namespace Settings
