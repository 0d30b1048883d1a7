#pragma once
// A logged-in administrator on a fresh database, with helpers that insert
// storages, articles, stock rows and document lines directly.
#include "AppFixture.h"

#include "master/windows/ArticleTools.h"
#include "platform/Guard.h"

#include <QString>

#include <ostream>

inline QString s(const char* utf8) { return QString::fromUtf8(utf8); }
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class ViewsFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    qlonglong storage(const char* name);
    qlonglong article(const char* code, const char* name, const char* type = "", const char* standard = "",
                      const char* remark = "", int yjMin = 0, int yjMax = 0, bool warn = false);
    qlonglong stock(qlonglong aid, qlonglong sid, double count);
    // One document of a kind ("UIn_CG") with one line of the article.
    // storageColumns: the line's storage columns and values ({"SID", 1} or
    // {"DBID", 1, "RKID", 2}); cancelled: the header's and the line's theDel.
    void line(const char* header, const QString& num, const char* date, qlonglong aid, double count,
              const QVariantList& storageColumns, bool headerCancelled = false, bool lineCancelled = false);
};
