#pragma once
// The data module: the one database connection of the run and the small
// services through which every window counts rows, executes statements, books
// stock movements, appends to the ledger, draws document numbers and keeps
// the lists behind the drop-down boxes (filled into boxes by
// app/windows/LookupBoxes.h).
//
// Booking one movement is always SaveWare followed by mySaveUWList: the stock
// changes first, so the ledger row's KCCount is the stock after the movement.
// Quantities out of stock are passed with a leading "-" to SaveWare; the
// ledger gets the positive quantity in theIn or theOut.

#include "platform/Db.h"

#include <QList>
#include <QObject>
#include <QSqlQueryModel>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>


class TfrmDM : public QObject {
    Q_OBJECT
public:
    explicit TfrmDM(QObject* parent = nullptr);
    ~TfrmDM() override;

    Db& db() { return db_; }
    // Opens the program's database file (never creates it).
    void open(const QString& file);
    // Opens the program's database on a server: refused (DbError naming host
    // and database, nothing written) when it is not this program's, was
    // written by a newer program or cannot be reached.
    void openServer(const ServerConfig& config);
    // Opens the data of a program folder: the server its Data/server.conf
    // names when there is one, else its Data/db.edb.
    void openFolder(const QString& programFolder);
    // Whether a program folder keeps its data on a server (Data/server.conf).
    static bool folderUsesServer(const QString& programFolder);
    // Where the data is: the file, or the server and database.
    QString where() const { return db_.where(); }

    // Executes one statement.
    void myESQL(const QString& sql, const QVariantList& params = {});
    // The number of rows a select yields.
    int myRetCount(const QString& sql, const QVariantList& params = {});
    // WCount of (storage, article) as text, "0" when there is no single stock row.
    QString myRetKCCount(const QString& storageId, const QString& articleId);
    // Changes the stock of one article in one storage by a signed quantity
    // ("5" in, "-2.5" out). Any empty argument: nothing happens.
    void SaveWare(const QString& articleId, const QString& signedQuantity, const QString& storageId);
    // Appends one ledger row with the stock as it is now.
    void mySaveUWList(const QString& eventType, const QString& docNum, const QString& storageId,
                      const QString& articleId, const QString& quantityIn, const QString& quantityOut);
    // The next number of a row of table entered on the login date: yymmdd + 4-digit sequence.
    QString NewNum(const QString& table);
    // The n-th number of the login date: yymmdd + the sequence, at least 4 digits.
    static QString numberOf(qint64 n);
    // How many rows of table are dated the login date (the table checked as NewNum does).
    qint64 rowsOfLoginDate(const QString& table);

    // The attached file name of an article ("17.pdf"), empty when it has none.
    QString myRetAF(const QString& articleId);

    // Lookup lists: one shared list per kind, which every box filled with it
    // shows. Storage lists ID and name (the user's storages), the others one name.
    enum class LookupList { Department, Person, Storage, PersonAll, AType, SUser, SPlace, UAPack };
    // The list as last filled (owned by the data module).
    QSqlQueryModel* lookupList(LookupList list) const;
    // Refills the list from the database (Person: the persons of department).
    void refillList(LookupList list, const QString& department = QString());

    // " AND (column IN (?,?)) " with the user's storages appended to params;
    // empty when the user may see every storage.
    static QString storageClause(const QString& column, QVariantList& params);

private:
    Db db_;
    std::unique_ptr<QSqlQueryModel> lists_[8];
};

// Numbers of one table for the login date, drawn for a batch (an import, a
// generator): the day's count is read once, at the first number, and counted
// on, so a batch of n rows costs one count instead of n. next() is the number
// NewNum gives now; rowAdded() tells that one row of the table dated the
// login date was inserted (with that number or a code of its own); skip()
// passes over a number found in use, for good.
class NumberSeries {
public:
    NumberSeries(TfrmDM& dm, const QString& table);
    QString next();
    void rowAdded();
    void skip();

private:
    void draw();
    TfrmDM& dm_;
    QString table_;
    qint64 count_ = -1;
    qint64 skipped_ = 0;
};

// Many stock changes of one event booked a batch per statement: the same
// UWare and UWList rows SaveWare and mySaveUWList write one change at a time,
// in the order added, each ledger row with the stock after its own change.
// add() checks its values at once; flush() (also run by add() when a batch is
// full) writes what is pending. For bulk writes (imports).
class StockBatch {
public:
    StockBatch(TfrmDM& dm, QString eventType, QString docNum, const QString& storageId);
    void add(const QString& articleId, const QString& signedQuantity, const QString& quantityIn, const QString& quantityOut);
    void flush();

private:
    struct Change {
        qlonglong article;
        double quantity, in, out;
    };
    TfrmDM& dm_;
    QString eventType_, docNum_;
    qlonglong storage_;
    std::vector<Change> pending_;
};

// The data module of the run.
TfrmDM& DM();
bool hasDM();

