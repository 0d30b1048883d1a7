#pragma once
// A small fixture for the query and line editor tests: two storages the admin
// may work with, a supplier, a department with two persons, three articles,
// and book() which saves a document through the real save.

#include "AppFixture.h"

#include "app/Session.h"
#include "app/TfrmDM.h"
#include "SavedDocuments.h"
#include "documents/DocumentSave.h"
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
        const char* jyt = "";   // return: the source line table
        qlonglong jyid = 0;     // return: the source line ID
        int days = 30;          // loan days
    };

    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
        exec(QStringLiteral("insert into SStorage(SName, Remark, thePY) values('二号仓库', '', 'EHCK')"));
        storage2 = scalar(QStringLiteral("select ID from SStorage where SName = '二号仓库'")).toLongLong();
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

    // Books a document of the kind of header table h through the real save;
    // returns its number. Storage-bound kinds use 物品仓库 (a transfer goes on
    // to 二号仓库); a refusal fails the test.
    QString book(const QString& h, const QList<Line>& lines, const QString& date = QStringLiteral("2024-03-07"),
                 const QString& remark = QString()) {
        const DocKindInfo* k = docKindByHeader(h);
        EXPECT_TRUE(k) << h.toStdString();
        if (!k) return QString();
        DocumentDraft d;
        d.kind = k->kind;
        d.date = date;
        d.remark = remark;
        d.handler = QStringLiteral("王经办");
        d.storageId = QStringLiteral("1");
        d.storage2Id = QString::number(storage2);
        switch (k->kind) {
        case DocKind::CG:
        case DocKind::TH:
            d.person = QStringLiteral("张三");
            d.supplierId = QStringLiteral("1");
            d.supplierName = QStringLiteral("华北文具");
            break;
        case DocKind::LY:
        case DocKind::SQ:
            d.person = QStringLiteral("张三");
            d.department = QStringLiteral("办公室");
            break;
        case DocKind::JY:
            d.person = QStringLiteral("李四");
            d.department = QStringLiteral("车间");
            d.approver = QStringLiteral("赵审批");
            break;
        case DocKind::GH: d.person = QStringLiteral("李四"); break;
        case DocKind::BS:
        case DocKind::BY: d.approver = QStringLiteral("赵审批"); break;
        case DocKind::DB: break;
        }
        for (const Line& l : lines)
            d.lines.push_back(k->kind == DocKind::GH
                                  ? SavedDocuments::returnLine(l.aid, l.count, QString::fromLatin1(l.jyt), l.jyid)
                                  : SavedDocuments::line(l.aid, l.count, l.price, l.days));
        return SavedDocuments::save(*dm, d);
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
    qlonglong storage2 = 0;

};
