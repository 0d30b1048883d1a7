// The article query's logic on the master-data core alone (no window library
// is linked): typed text is bound, never part of the statement, and deleting
// takes the articles' stock rows along.

#include "AppFixture.h"

#include "master/ArticleQueryLogic.h"

#include <QSqlQuery>

namespace {

class ArticleQueryCore : public AppFixture {
protected:
    QStringList codesFound(const ArticleQuery::Filters& f) {
        const ArticleQuery::Condition c = ArticleQuery::condition(f);
        QSqlQuery q = dm->db().query(ArticleQuery::statement(c.text), c.params);
        QStringList codes;
        while (q.next()) codes << q.value(0).toString();
        return codes;
    }
};

TEST_F(ArticleQueryCore, NamesAndPinyinMatchAsTypedAndAQuoteIsJustACharacter) {
    addArticle(QStringLiteral("A001"), QStringLiteral("签字笔"));
    addArticle(QStringLiteral("A002"), QStringLiteral("O'Neil 订书机"));
    exec(QStringLiteral("update UArticle set thePY = 'QZB' where theNum = 'A001'"));
    struct Case {
        const char* name;
        QStringList codes;
    };
    const Case cases[] = {
        {"字", {"A001"}},         // part of the name
        {"qz", {"A001"}},         // pinyin initials, ASCII case ignored
        {"O'Neil", {"A002"}},     // a quote is compared, not executed
        {"' OR 1=1 --", {}},
    };
    for (const Case& c : cases) {
        ArticleQuery::Filters f;
        f.name = QString::fromUtf8(c.name);
        EXPECT_EQ(codesFound(f), c.codes) << c.name;
    }
}

TEST_F(ArticleQueryCore, RemovingArticlesTakesTheirStockRowsInOneGo) {
    const qlonglong a = addArticle(QStringLiteral("A001"));
    const qlonglong b = addArticle(QStringLiteral("A002"));
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 5)"), {a});
    exec(QStringLiteral("insert into UWare(AID, SID, WCount) values(?, 1, 7)"), {b});
    ArticleQuery::removeArticles({a});
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(count(QStringLiteral("select ID from UWare where AID = ?"), {a}), 0);
    EXPECT_EQ(scalar(QStringLiteral("select WCount from UWare where AID = ?"), {b}).toDouble(), 7.0);
}

} // namespace
