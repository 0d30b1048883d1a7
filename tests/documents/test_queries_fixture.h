#pragma once
// A small fixture for the query and line editor tests: two storages the admin
// may work with, a supplier, a department with two persons, three articles,
// and book() which writes a saved document as the saves leave it: header and
// lines, the stock of each line and its ledger row (a return raises its
// source line's returned quantity, a transfer moves between two storages).

#include "AppFixture.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "platform/Money.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

class DocFixture : public AppFixture {
protected:
    struct Line {
        qlonglong aid = 0;
        double count = 1;
        double price = 2;
        qlonglong sid = 1;      // storage (transfer: the source storage)
        qlonglong rkid = 2;     // transfer: the destination storage
        const char* jyt = "";   // return: the source line table
        qlonglong jyid = 0;     // return: the source line ID
        int days = 30;          // loan days
    };

    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        exec(QStringLiteral("insert into SStorage(SName, Remark, thePY) values('二号仓库', '', 'EHCK')"));
        exec(QStringLiteral("insert into SLW(UID, SName) values(1, '二号仓库')"));
        session().UserStorageNames = {QStringLiteral("物品仓库"), QStringLiteral("二号仓库")};
        session().UserStorages = session().UserStorageNames.join(QStringLiteral("','"));
        exec(QStringLiteral("insert into UMerchant(MName, thePY) values('华北文具', 'HBWJ')"));
        exec(QStringLiteral("insert into SDepartment(DName, thePY) values('办公室', 'BGS')"));
        exec(QStringLiteral("insert into SDepartment(DName, thePY) values('车间', 'CJ')"));
        exec(QStringLiteral("insert into SPerson(DName, PName, thePY) values('办公室', '张三', 'ZS')"));
        exec(QStringLiteral("insert into SPerson(DName, PName, thePY) values('车间', '李四', 'LS')"));
        a1 = addArticle(QStringLiteral("A001"), QStringLiteral("签字笔"));
        a2 = addArticle(QStringLiteral("A002"), QStringLiteral("订书机"));
        a3 = addArticle(QStringLiteral("A003"), QStringLiteral("电钻"));
    }

    // Writes a saved document of the kind of header table h; returns its number.
    QString book(const QString& h, const QList<Line>& lines, const QString& date = QStringLiteral("2024-03-07"),
                 const QString& remark = QString()) {
        TfrmDM& d = *dm;
        const QString num = d.NewNum(h);
        QStringList cols = {"theNum", "myDate", "theDate", "theUser", "theBGPro", "Remark", "theDel"};
        QVariantList vals = {num, date, session().LoginDate, session().UserName, QStringLiteral("王经办"), remark, 0};
        auto add = [&](const char* c, const QVariant& v) { cols << QString::fromLatin1(c); vals << v; };
        const QString store = QStringLiteral("物品仓库");
        if (h == "UIn_CG") { add("theCGPro", "张三"); add("MID", 1); add("SID", 1); add("SName", store); }
        if (h == "UOut_TH") { add("theTHPro", "张三"); add("MID", 1); add("SID", 1); add("SName", store); }
        if (h == "UOut_LY") { add("theLYPro", "张三"); add("DName", "办公室"); add("SName", store); }
        if (h == "UOut_JC") { add("theLYPro", "李四"); add("thePZPro", "赵审批"); add("DName", "车间"); add("SName", store); }
        if (h == "UIn_GH") { add("theGHPro", "李四"); }
        if (h == "UDB") { add("DBName", store); add("RKName", "二号仓库"); }
        if (h == "UOut_BS" || h == "UIn_BY") { add("thePZPro", "赵审批"); add("SName", store); }
        if (h == "USQ") { add("theSQPro", "张三"); add("DName", "办公室"); }
        insert(h, cols, vals);
        int my = 0;
        for (const Line& l : lines) {
            QStringList lc = {"theNum", "AID", "theCount", "Remark", "myID", "theDel"};
            QVariantList lv = {num, l.aid, l.count, QString(), ++my, 0};
            auto la = [&](const char* c, const QVariant& v) { lc << QString::fromLatin1(c); lv << v; };
            const QString q = Money::text(l.count), sid = QString::number(l.sid);
            const QString aid = QString::number(l.aid);
            if (h == "UIn_CG" || h == "UOut_TH") { la("APrice", l.price); la("SID", l.sid); }
            if (h == "UOut_LY" || h == "UOut_JC" || h == "UOut_BS" || h == "UIn_BY") { la("thePrice", l.price); la("SID", l.sid); }
            if (h == "UOut_LY" || h == "UOut_JC") la("GHCount", 0);
            if (h == "UOut_JC") la("theGH", l.days);
            if (h == "UIn_GH") { la("SID", l.sid); la("JYID", l.jyid); la("JYT", QString::fromLatin1(l.jyt)); }
            if (h == "UDB") { la("thePrice", l.price); la("DBID", l.sid); la("RKID", l.rkid); }
            if (h == "USQ") { la("APrice", l.price); }
            insert(h + "_Bill", lc, lv);
            auto in = [&](const QString& type, const QString& s) {
                d.SaveWare(aid, q, s);
                d.mySaveUWList(type, num, s, aid, q, "0");
            };
            auto out = [&](const QString& type, const QString& s) {
                d.SaveWare(aid, "-" + q, s);
                d.mySaveUWList(type, num, s, aid, "0", q);
            };
            if (h == "UIn_CG") in("采购入库", sid);
            if (h == "UOut_TH") out("退货出库", sid);
            if (h == "UOut_LY") out("领用出库", sid);
            if (h == "UOut_JC") out("借用出库", sid);
            if (h == "UOut_BS") out("报损出库", sid);
            if (h == "UIn_BY") in("报溢入库", sid);
            if (h == "UDB") { out("调拨出库", sid); in("调拨入库", QString::number(l.rkid)); }
            if (h == "UIn_GH") {
                exec(QStringLiteral("update %1 set GHCount = round(GHCount + ?, 4) where ID=?").arg(QString::fromLatin1(l.jyt)), {l.count, l.jyid});
                in("归还入库", sid);
            }
        }
        return num;
    }

    // Stock of an article in a storage (0 without a row).
    double stock(qlonglong aid, qlonglong sid = 1) {
        return scalar(QStringLiteral("select coalesce(sum(WCount), 0) from UWare where AID=? and SID=?"), {aid, sid}).toDouble();
    }
    // Puts stock in directly (the opening stock of a test).
    void setStock(qlonglong aid, double q, qlonglong sid = 1) {
        dm->SaveWare(QString::number(aid), Money::text(q - stock(aid, sid)), QString::number(sid));
    }
    qlonglong lineId(const QString& table, const QString& num, int myId = 1) {
        return scalar(QStringLiteral("select ID from %1 where theNum=? and myID=?").arg(table), {num, myId}).toLongLong();
    }
    // The ledger rows after the first `from` rows: "type in out KCCount num" each.
    QStringList ledger(int from = 0) {
        QStringList out;
        QSqlQuery q = dm->db().query(QStringLiteral("select theType, theIn, theOut, KCCount, theNum, SID from UWList order by ID"));
        int i = 0;
        while (q.next()) {
            if (i++ < from) continue;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(q.value(0).toString(), Money::text(q.value(1).toDouble()), Money::text(q.value(2).toDouble()),
                            Money::text(q.value(3).toDouble()), q.value(4).toString(), q.value(5).toString());
        }
        return out;
    }
    int ledgerCount() { return count(QStringLiteral("select ID from UWList")); }

    // Every row of the tables a cancellation or an edit may touch, as text.
    QString snapshot() {
        QStringList tables = {"UWare", "UWList"};
        for (const char* h : {"USQ", "UIn_CG", "UOut_TH", "UOut_LY", "UOut_JC", "UIn_GH", "UDB", "UOut_BS", "UIn_BY"}) {
            tables << QString::fromLatin1(h) << QString::fromLatin1(h) + "_Bill";
        }
        QString s;
        for (const QString& t : tables) {
            QSqlQuery q = dm->db().query(QStringLiteral("select * from %1 order by ID").arg(t));
            while (q.next()) {
                s += t + ':';
                for (int c = 0; c < q.record().count(); ++c) s += q.value(c).toString() + '|';
                s += '\n';
            }
        }
        return s;
    }

    qlonglong a1 = 0, a2 = 0, a3 = 0;

private:
    void insert(const QString& table, const QStringList& cols, const QVariantList& vals) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        exec(QStringLiteral("insert into %1(%2) values(%3)").arg(table, cols.join(','), marks.join(',')), vals);
    }
};
