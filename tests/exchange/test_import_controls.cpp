// The imports take no control character from a sheet into the database.
#include "AppFixture.h"

#include "exchange/SheetImport.h"

namespace {
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
SheetTable tableOf(const QStringList& headers, const QList<QStringList>& rows) {
    SheetTable t;
    t.headers = headers;
    t.rows = rows;
    for (int i = 0; i < rows.size(); ++i) t.rowNumbers << i + 2;
    return t;
}
QStringList articleRow(const QString& code, const QString& name, const QString& stock = QString(),
                       const QString& spec = QString()) {
    // 物品编码,物品分类,物品名称,规格型号,单位,单价,库存数量,备注,货位名称
    return {code, s("工具"), name, spec, s("个"), QString(), stock, QString(), QString()};
}
class Import : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
    }
};
} // namespace

// No field keeps a control character from a sheet: a NUL (as "_x0000_"
// decodes to) or an escape is dropped, a tab or line break becomes a space,
// in every import.
TEST_F(Import, ControlCharactersNeverReachTheDatabase) {
    const QString nul(QChar(0));
    const QString esc(QChar(0x1b));
    const SheetTable articles = tableOf(SheetImport::articleHeaders(),
                                        {articleRow(s("C1"), s("笔") + nul + s("芯"), QString(), esc + s("[2J规格")),
                                         articleRow(s("C2"), s("夹子\n盘点单\t999"))});
    EXPECT_EQ(SheetImport::importArticles(*dm, articles, {}), 2);
    EXPECT_EQ(scalar(s("select AName || '|' || AStandard from UArticle where theNum='C1'")).toString(), s("笔芯|[2J规格"));
    EXPECT_EQ(scalar(s("select AName from UArticle where theNum='C2'")).toString(), s("夹子 盘点单 999"));

    QStringList person(SheetImport::personHeaders().size());
    person[SheetImport::personHeaders().indexOf(s("部门名称"))] = s("财务部");
    person[SheetImport::personHeaders().indexOf(s("人员姓名"))] = s("李") + esc + s("四");
    EXPECT_EQ(SheetImport::importPersons(*dm, tableOf(SheetImport::personHeaders(), {person})), 1);
    EXPECT_EQ(count(s("select ID from SPerson where PName='李四'")), 1);

    QStringList supplier(SheetImport::supplierHeaders().size());
    supplier[SheetImport::supplierHeaders().indexOf(s("商家名称"))] = s("新") + nul + s("商家\r");
    EXPECT_EQ(SheetImport::importSuppliers(*dm, tableOf(SheetImport::supplierHeaders(), {supplier})), 1);
    EXPECT_EQ(count(s("select ID from UMerchant where MName='新商家'")), 1);
}
