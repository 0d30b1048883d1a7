/*
 * Puts every views test on a fresh database with the administrator logged in, a unit name for
 * report titles and two article types. It offers helpers that insert storages, articles, stock
 * rows and document lines straight into the tables. storage() also updates the session's storage
 * lists, so code reading them sees the new storage. The insert helpers return the new row's ID by
 * reading max(ID) right after their insert. TearDown clears any modal runner a test has set.
 */
#include "ViewsFixture.h"

#include "app/Session.h"
#include "pinyin/IMCode.h"

void ViewsFixture::SetUp() {
    AppFixture::SetUp();
    loginAsAdmin();
    session().UnitName = s("测试单位");
    for (const char* t : {"办公用品", "工具"}) exec(s("insert into UAType(theName) values(?)"), {s(t)});
}

void ViewsFixture::TearDown() {
    // A runner left in place would carry one test's lambda, and the locals it captured, into the
    // next test's dialogs.
    ArticleTools::setModalRunner(nullptr);
    AppFixture::TearDown();
}

qlonglong ViewsFixture::storage(const char* name) {
    exec(s("insert into SStorage(SName, thePY) values(?, '')"), {s(name)});
    // Granted to the administrator, as the storage register does for new storages.
    exec(s("insert into SLW(UID, SName) values(1, ?)"), {s(name)});
    session().UserStorageNames << s(name);
    // Names are joined with "','": two storages give 一号库','二号库, ready to be placed inside quotes.
    session().UserStorages = session().UserStorageNames.join(s("','"));
    return scalar(s("select max(ID) from SStorage")).toLongLong();
}

qlonglong ViewsFixture::article(const char* code, const char* name, const char* type, const char* standard,
                                const char* remark, int yjMin, int yjMax, bool warn) {
    exec(s("insert into UArticle(theNum, theDate, AType, AName, AStandard, AUnit, APrice, thePY, Remark, PName, "
           "FJCount, YJMin, YJMax, theYJ) values(?, '2024-01-02', ?, ?, ?, '个', 2.5, ?, ?, '', 0, ?, ?, ?)"),
         {s(code), s(type), s(name), s(standard), PinyinCodeOf(s(name)), s(remark), yjMin, yjMax,
          warn ? s("是") : s("否")});
    return scalar(s("select max(ID) from UArticle")).toLongLong();
}

qlonglong ViewsFixture::stock(qlonglong aid, qlonglong sid, double count) {
    exec(s("insert into UWare(AID, SID, WCount) values(?, ?, ?)"), {aid, sid, count});
    return scalar(s("select max(ID) from UWare")).toLongLong();
}

void ViewsFixture::line(const char* header, const QString& num, const char* date, qlonglong aid, double count,
                        const QVariantList& storageColumns, bool headerCancelled, bool lineCancelled) {
    const QString h = QString::fromLatin1(header);
    // A header is inserted only when no row of that kind has the number yet. Several lines can
    // therefore share one document, and the header's date and cancelled flag come from the first
    // call.
    if (!scalar(s("select count(*) from %1 where theNum = ?").arg(h), {num}).toInt())
        exec(s("insert into %1(theNum, myDate, theDate, theDel) values(?, ?, ?, ?)").arg(h),
             {num, s(date), s(date), headerCancelled ? 1 : 0});
    QString cols = s("theNum, AID, theCount, theDel");
    QString marks = s("?, ?, ?, ?");
    QVariantList params = {num, aid, count, lineCancelled ? 1 : 0};
    // The values are read in pairs of column name and value: {"DBID", s1, "RKID", s2} adds the
    // columns DBID and RKID. A trailing odd element is skipped.
    for (int i = 0; i + 1 < storageColumns.size(); i += 2) {
        cols += s(", ") + storageColumns[i].toString();
        marks += s(", ?");
        params << storageColumns[i + 1];
    }
    // Lines go to the header table's name followed by "_Bill", e.g. UIn_CG_Bill.
    exec(s("insert into %1_Bill(%2) values(%3)").arg(h, cols, marks), params);
}
