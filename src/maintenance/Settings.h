#pragma once
// The program's settings without windows: the defaults of SMRX, the
// organisation's name in SUnit, the background picture beside the program and
// the texts of the About box.

#include "app/LabelSettings.h"

#include <QString>

class Db;

namespace Settings {

// The single row of SMRX as the defaults window shows it.
struct Defaults {
    QString storageId = QStringLiteral("0");  // SStorage.ID, "0": no storage preset
    QString handler;                          // person names, empty: none
    QString buyer;
    QString approver;
    bool negativeStock = false;
    bool remindOverdue = false;
    QString returnDays = QStringLiteral("7");
    bool warnBelowMin = false;
    bool warnAboveMax = false;
    bool zeroLY = false;
    bool zeroJY = false;
    bool zeroGH = false;
    bool zeroDB = false;
    QString pictureFolder;                    // shown as appPath + "Image" when stored empty
    // The label settings: the text encoding of the QR labels.
    LabelSettings::QrEncoding qrEncoding = LabelSettings::QrEncoding::Gbk;
};

// Reads SMRX row 1; an empty picture folder comes back as appPath + "Image".
Defaults loadDefaults(Db& db, const QString& appPath);

// Loan days allowed in "归还天数：".
constexpr int kMaxReturnDays = 9999;
// Widths of the columns the windows write.
constexpr int kPictureFolderWidth = 50;
constexpr int kUnitNameWidth = 40;

// What is wrong with the values ("" when they can be saved) and the
// objectName of the field concerned.
struct Problem {
    QString message;
    QString field;
    bool ok() const { return message.isEmpty(); }
};
Problem checkDefaults(const Defaults& d);

// Writes SMRX row 1 (created when missing) in one transaction after
// checkDefaults (a refused value throws DbError with its message), then
// sets DefStorageID, DefHandler and DefBuyer of the session.
void saveDefaults(Db& db, const Defaults& d);

// UName of the first SUnit row ("" when there is none).
QString loadUnitName(Db& db);
// "" when name can be saved, else the message.
QString checkUnitName(const QString& name);
// Sets UName of every SUnit row (adds the row when the table is empty).
void saveUnitName(Db& db, const QString& name);

// appPath + "bj.jpg".
QString backgroundFile(const QString& appPath);
// Copies source to the background through a temporary file and one rename,
// so an existing picture is replaced and a failure leaves the old one. False
// with *error when source is no picture or cannot be copied.
bool replaceBackground(const QString& source, const QString& appPath, QString* error);
// Deletes the background; true when it is gone (also when there was none).
bool removeBackground(const QString& appPath, QString* error);

// The About box.
QString productName();
QString webAddress();
// "5.9.0.5 构建 361 单机版"; on a server "… 网络版" and, on a line of its
// own, where the data is ("服务器 host:port 上的数据库 name").
QString versionLine(const QString& versionText, const QString& serverWhere = QString());

} // namespace Settings
