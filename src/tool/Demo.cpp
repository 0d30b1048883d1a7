// Sample data for trying the program and for benchmarks: storages, places,
#include "tool/ToolCommon.h"
// departments, persons, suppliers, types and articles, with opening stock
// booked through the data module's services, then ten years of documents
// (DemoDocuments.cpp).

#include "tool/Demo.h"
#include "platform/AppPaths.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "documents/QueryDemo.h"
#include "pinyin/IMCode.h"
#include "platform/Clock.h"
#include "platform/Money.h"
#include "platform/SqlDialect.h"
#include "stocktake/Stocktake.h"

#include <QSqlQuery>

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

// Each name is inserted only when no storage of that name exists yet, and each one is granted to
// the administrator's user below.
const char* const kStorages[] = {"物品仓库", "备件仓库", "办公用品库"};
const char* const kPlaces[] = {"A-01", "A-02", "B-01", "B-02", "C-01"};
const char* const kDepartments[] = {"办公室", "财务部", "技术部", "生产部", "后勤部", "销售部"};
const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超"};
const char* const kTypes[] = {"办公用品", "劳保用品", "电子设备", "五金工具", "清洁用品"};
const char* const kSuppliers[] = {"华兴商贸有限公司", "东方五金店", "宏达办公设备", "新世纪电子", "安康劳保用品"};
// The type text of each article matches one of kTypes, so every article lands in a type that is
// inserted into UAType below.
struct Item { const char* name; const char* unit; const char* type; double price; };
const Item kItems[] = {
    {"签字笔", "支", "办公用品", 2.5}, {"笔记本", "本", "办公用品", 6}, {"复印纸", "包", "办公用品", 25},
    {"订书机", "个", "办公用品", 18}, {"文件夹", "个", "办公用品", 4.5}, {"劳保手套", "双", "劳保用品", 3.2},
    {"安全帽", "顶", "劳保用品", 35}, {"工作服", "套", "劳保用品", 120}, {"鼠标", "个", "电子设备", 45},
    {"键盘", "个", "电子设备", 89}, {"显示器", "台", "电子设备", 899}, {"打印机", "台", "电子设备", 1299},
    {"螺丝刀", "把", "五金工具", 12}, {"扳手", "把", "五金工具", 28}, {"电钻", "台", "五金工具", 299},
    {"拖把", "把", "清洁用品", 22}, {"洗手液", "瓶", "清洁用品", 15.8}, {"垃圾袋", "卷", "清洁用品", 6.5},
};

// The literals in this file are UTF-8 text, so they are read with fromUtf8 before going into the
// database.
QString u(const char* s) { return QString::fromUtf8(s); }

// One small stocktake of the first storage's first place, posted today: most
// articles counted as expected, one short, one over (typed), one scanned
// twice, one left uncounted. Returns its number, or the refusal.
QString demoStocktake(TfrmDM& dm) {
    Db& db = dm.db();
    Stocktake::StartOptions o;
    // The stocktake takes the storage with the lowest ID, which is the first one inserted by the
    // demo into a new database.
    o.storageId = db.scalar(dialectOf(db).firstRow(QStringLiteral("SELECT ID FROM SStorage ORDER BY ID"))).toString();
    o.place = u(kPlaces[0]);
    o.handler = u("张伟");
    o.approver = u("王芳");
    o.remark = u("年终盘点");
    const Stocktake::Outcome started = Stocktake::start(dm, o);
    // A refused start gives back the refusal text, which main prints after "库存盘点单：".
    if (!started.ok) return started.message;
    QList<QPair<QString, double>> lines;
    {
        // The lines are ordered by article number, so the index roles below fall on the same
        // articles every run.
        QSqlQuery q = db.query(QStringLiteral("SELECT a.theNum, b.theExpect FROM UPD_Bill b JOIN UArticle a ON a.ID = b.AID "
                                              "WHERE b.theNum = ? ORDER BY a.theNum"),
                               {started.number});
        while (q.next()) lines.append({q.value(0).toString(), q.value(1).toDouble()});
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QString& code = lines[i].first;
        const double expected = lines[i].second;
        if (i == lines.size() - 1) break;                     // left uncounted
        double counted = expected;
        if (i == 0) counted = std::max(0.0, expected - 2);     // short
        if (i == 1) counted = expected + 3;                    // over
        // The two Add scans come first, so the typed Set that follows gives the final count of
        // this article.
        if (i == 2) {                                          // scanned twice, then typed
            Stocktake::count(dm, started.number, code, QString(), Stocktake::Mode::Add);
            Stocktake::count(dm, started.number, code, QString(), Stocktake::Mode::Add);
        }
        Stocktake::count(dm, started.number, code, Money::text(counted), Stocktake::Mode::Set);
    }
    const Stocktake::PostOutcome p = Stocktake::post(dm, started.number, false);
    // The stocktake number is returned only if posting succeeded; otherwise the posting message is
    // returned.
    return p.posted ? started.number : p.message;
}

} // namespace

namespace Demo {

int main(const QStringList& argsIn) {
    QTextStream err(stderr), out(stdout);
    QStringList args = argsIn;
    int scale = 1;
    // The option and its value are removed together, so at most DIR remains: "demo D --scale 3"
    // leaves [D]. A trailing "--scale" with no value fails toInt and ends with code 2.
    const int at = args.indexOf(QStringLiteral("--scale"));
    if (at >= 0) {
        bool ok = false;
        scale = args.value(at + 1).toInt(&ok);
        // Scale multiplies the persons (20 each) and articles (50 each): at 1000 that is 20000
        // persons and 50000 articles.
        if (!ok || scale < 1 || scale > 1000) {
            err << "--scale 需要 1 到 1000 之间的整数\n";
            return 2;
        }
        args.remove(at, 2);
    }
    if (args.size() > 1) {
        err << "用法：kelvora-tool demo [DIR] [--scale N]\n";
        return 2;
    }
    // Exit codes: 2 for bad arguments, 1 for a database error or a database that already holds
    // data, 0 when done.
    try {
        TfrmDM dm;
        Tool::openData(dm, args.value(0));
        Db& db = dm.db();
        // Sample data can be made again: a large cache and no waiting for the disk.
        for (const QString& st : dialectOf(db).bulkLoadSetup(262144, false)) db.exec(st);
        Session& s = session();
        s.UserName = QStringLiteral("系统管理员");
        const QDate today = Clock::today();
        const QDate first = today.addYears(-10);
        // The master data is entered on the first day of the documents.
        s.LoginDate = Clock::dateText(first);
        s.DefReturnDays = QStringLiteral("30");
        s.AllowNegativeStock = false;
        // The fixed seed makes names, phone numbers and opening quantities the same on every run
        // with the same scale.
        QRandomGenerator rng(20261211);
        QElapsedTimer timer;
        timer.start();

        Transaction tx(db);
        // Sample data goes into a new database only: written into one that is
        // in use it would add a second set of suppliers and persons and
        // back-dated documents that move real stock.
        if (db.scalar(QStringLiteral("select (select count(*) from UArticle) + (select count(*) from UMerchant) + "
                                     "(select count(*) from SPerson) + (select count(*) from UWList)"))
                .toLongLong() > 0) {
            err << "数据库中已有物品、供应商、人员或单据，示例数据只写入新建的数据库：" << dm.where() << "\n";
            return 1;
        }
        for (const char* name : kStorages) {
            if (db.count(QStringLiteral("select ID from SStorage where SName=?"), {u(name)}) == 0)
                db.exec(QStringLiteral("insert into SStorage(SName, Remark, thePY) values(?, '', ?)"), {u(name), PinyinCodeOf(u(name))});
            // The administrator sees every storage the sample books into, so
            // the lists show what the reports count.
            db.exec(QStringLiteral("insert into SLW(UID, SName) select ID, ? from SUser where UName='系统管理员' "
                                   "and not exists (select 1 from SLW where SLW.UID=SUser.ID and SLW.SName=?)"),
                    {u(name), u(name)});
        }
        // Places, departments, types and suppliers are inserted without a name check; only the
        // storages above check for an existing name.
        for (const char* name : kPlaces)
            db.exec(QStringLiteral("insert into SPlace(PName, Remark) values(?, '')"), {u(name)});
        for (const char* name : kDepartments)
            db.exec(QStringLiteral("insert into SDepartment(DName, thePY, Remark) values(?, ?, '')"), {u(name), PinyinCodeOf(u(name))});
        for (const char* name : kTypes)
            db.exec(QStringLiteral("insert into UAType(theName, Remark) values(?, '')"), {u(name)});
        for (const char* name : kSuppliers)
            db.exec(QStringLiteral("insert into UMerchant(MName, MPhone, MProson, MAddress, Remark, thePY) values(?, ?, ?, '', '', ?)"),
                    {u(name), QStringLiteral("0571-8%1").arg(rng.bounded(1000000, 9999999)), u("王经理"), PinyinCodeOf(u(name))});
        // The person number is padded to at least four digits: i = 0 gives "P0001", i = 9999 gives
        // "P10000".
        const int persons = 20 * scale;
        for (int i = 0; i < persons; ++i) {
            // The bounds 10 and 15 match the sizes of kSurnames and kGiven, so the index always
            // stays inside the tables; half of the names get a second given character.
            QString name = u(kSurnames[rng.bounded(10)]) + u(kGiven[rng.bounded(15)]);
            if (rng.bounded(2)) name += u(kGiven[rng.bounded(15)]);
            // The department cycles through the six names, so person i belongs to kDepartments[i %
            // 6].
            const QString dep = u(kDepartments[i % 6]);
            db.exec(QStringLiteral("insert into SPerson(theNum, DName, PName, theJob, thePhone, theIDCard, theAddress, Remark, thePY) "
                                   "values(?, ?, ?, '职员', ?, '', '', '', ?)"),
                    {QStringLiteral("P%1").arg(i + 1, 4, 10, QLatin1Char('0')), dep, name,
                     QStringLiteral("138%1").arg(rng.bounded(10000000, 99999999)), PinyinCodeOf(name)});
        }
        const int articles = 50 * scale;
        // Storage IDs in ID order; article i is stocked in storageIds[i % size], spreading the
        // articles round-robin over the storages.
        const QStringList storageIds = [&db] {
            QStringList ids;
            QSqlQuery q = db.query(QStringLiteral("select ID from SStorage order by ID"));
            while (q.next()) ids << q.value(0).toString();
            return ids;
        }();
        // Article numbers as NewNum draws them, the day's count read once.
        NumberSeries numbers(dm, QStringLiteral("UArticle"));
        for (int i = 0; i < articles; ++i) {
            // The articles cycle through the 18 sample items. For example, i = 20 gives 复印纸 with
            // standard 型号2 (20 / 18 + 1) and place kPlaces[0]; theYJ is "是" for every fourth
            // article.
            const Item& it = kItems[i % (sizeof kItems / sizeof kItems[0])];
            const QString name = u(it.name);
            const QString num = numbers.next();
            db.exec(QStringLiteral("insert into UArticle(theNum, theDate, AType, AName, AStandard, AUnit, APrice, thePY, Remark, "
                                   "PName, FJCount, YJMin, YJMax, theYJ) values(?, ?, ?, ?, ?, ?, ?, ?, '', ?, 0, 9, 99, ?)"),
                    {num, s.LoginDate, u(it.type), name, QStringLiteral("型号%1").arg(i / 18 + 1), u(it.unit), it.price,
                     PinyinCodeOf(name), u(kPlaces[i % 5]), i % 4 == 0 ? u("是") : u("否")});
            // Marks the number as used after the insert so the next call of next() gives a new
            // one.
            numbers.rowAdded();
            const QString aid = QString::number(db.lastInsertId());
            const QString sid = storageIds.at(i % storageIds.size());
            // bounded(1, 200) excludes 200, so each opening quantity is 1 to 199.
            const QString qty = Money::text(rng.bounded(1, 200));
            // The opening stock is booked into the storage and also recorded as an "物品导入" ledger
            // line with the same quantity and storage.
            dm.SaveWare(aid, qty, sid);
            dm.mySaveUWList(u("物品导入"), QString(), sid, aid, qty, QStringLiteral("0"));
        }
        // The master data and opening stock are committed here, before the documents are booked by
        // bookDocuments.
        tx.commit();
        out << "基础资料已写入：人员 " << persons << "，物品 " << articles << "\n";
        out.flush();

        // The documents span the ten years from first to today, drawn from the same generator, so
        // they continue its sequence.
        Context ctx{dm, rng, scale, first, today};
        const int documents = bookDocuments(ctx);
        // Steps that change booked documents afterwards go here, one call each.
        s.LoginDate = Clock::todayText();
        const QueryDemo::Counts changed = QueryDemo::run(scale);
        out << "已作废明细 " << changed.linesCancelled << "，整单 " << changed.documentsCancelled << "，改数量 "
            << changed.quantitiesChanged << "，库存调整 " << changed.stockCorrected << "\n";

        // The login date is set to today again after QueryDemo::run, so the stocktake is started
        // and posted with today's date.
        s.LoginDate = Clock::todayText();
        out << "库存盘点单：" << demoStocktake(dm) << "\n";
        // Counts the ledger lines after every step, including the opening stock and the stocktake.
        const qlonglong ledger = db.scalar(QStringLiteral("select count(*) from UWList")).toLongLong();
        out << "示例数据已写入：" << dm.where() << "（单据 " << documents << "，流水 " << ledger << " 条，用时 "
            << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " 秒）\n";
        return 0;
    } catch (const DbError& e) {
        err << e.text() << "\n";
        return 1;
    }
}

} // namespace Demo
