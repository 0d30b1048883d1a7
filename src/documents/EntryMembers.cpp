/*
 * Builds the table of entry-window members, one EntryMember for each of nine document kinds. Each
 * starts from its kind's record and then gets its header fields, the control names that fill each
 * header role, a key rule per grid column and the columns that keep a row's hidden cells. all()
 * builds the table on its first call and returns the same vector after that. byClass looks a
 * member up by window class, and zeroPrice reads the session's zero-price switches by kind.
 * EntryDraft relies on the column numbers set here to move cells in and out of DraftLines.
 */
#include "documents/EntryMembers.h"

#include "app/Session.h"

#include <stdexcept>

namespace {

using R = FieldRole;
using K = KeyRule;

const QString kHandler = QStringLiteral("经  办  人：");
const QString kRemark = QStringLiteral("备        注：");

// group, maxLength and def are stored as given; maxLength 0 and an empty def are what a caller
// gets by leaving them out.
EntryField field(const char* name, const QString& label, FieldRole role, int group, int maxLength = 0,
                 const char* def = "") {
    return EntryField{QString::fromLatin1(name), label, role, group, maxLength, QString::fromLatin1(def)};
}

// The five supplier fields shared by the purchase and the supplier return, all in group 0. Only
// Edit1 has the SupplierName role, which controlOf uses to find the supplier control.
std::vector<EntryField> supplierGroup() {
    return {
        field("Edit1", QStringLiteral("商家名称："), R::SupplierName, 0, 40),
        field("Edit2", QStringLiteral("电话号码："), R::SupplierInfo, 0, 30),
        field("Edit3", QStringLiteral("联  系  人："), R::SupplierInfo, 0, 20),
        field("Edit4", QStringLiteral("地        址："), R::SupplierInfo, 0, 100),
        field("Edit5", kRemark, R::SupplierInfo, 0, 50),
    };
}

// Fills the hint's two places: the roles the finder serves, and the role named in its example.
QString personHint(const QString& persons, const QString& example) {
    return QStringLiteral("温馨提示：%1 按回车或鼠标双击即可选择，如%2为 张三 ，录入 ZS 按回车").arg(persons, example);
}

// Keys of the windows whose lines come only from a lookup: code locked once
// chosen, name to price swallowed, quantity decimal, amount fixed, remark free.
void lookupKeys(EntryMember& m) {
    // The index is the grid column: 0 the line number, 1 code, 2 to 4 name, model and unit, 5
    // price, 6 quantity, 7 amount, 8 remark, 9 the first hidden cell. Price is first Decimal and
    // then overwritten as Swallowed, so only quantity takes numbers; a member with editable prices
    // sets column 5 back afterwards.
    const K k[10] = {K::EnterOnly, K::CodeLocked, K::Swallowed, K::Swallowed, K::Swallowed,
                     K::Decimal,   K::Decimal,    K::EnterOnly, K::Free,      K::Swallowed};
    std::copy(std::begin(k), std::end(k), m.keys);
    m.keys[5] = K::Swallowed;
}

// A member as its kind's record describes it.
EntryMember ofKind(DocKind kind) {
    const DocKindInfo& k = docKind(kind);
    // Value-initialised, so every role, column and flag not set below keeps its default. A stock
    // or request-line column left at 0 is treated as absent by EntryDraft.
    EntryMember m{};
    m.kind = kind;
    m.className = k.windowClass;
    m.objectName = k.objectName;
    m.caption = k.caption;
    m.headerTable = k.headerTable;
    m.personPrefix = k.objectName;
    m.finderMode = k.finderTag;
    m.stockBound = k.stockBound;
    return m;
}

// A document of one storage with an approver and a handler (write-off,
// surplus): its lines are bound to the stock of that storage, and choosing
// another storage empties them.
EntryMember oneStorageMember(DocKind kind, const char* verb, const QString& storageLabel) {
    // Has no main person, department label, request prefill or pack; the approver comes first and
    // takes the focus.
    EntryMember m = ofKind(kind);
    m.groupTitles = {QString::fromUtf8(verb) + QStringLiteral("信息")};
    m.fields = {
        field("Edit2", QStringLiteral("审  批  人："), R::Person, 0, 20, "DefApprover"),
        field("DateTimePicker1", QString::fromUtf8(verb) + QStringLiteral("日期："), R::Date, 0),
        field("Edit3", kHandler, R::Person, 0, 20, "DefHandler"),
        field("DBLookupComboBox1", storageLabel + QStringLiteral("："), R::Storage, 0, 0, "DefStorageID"),
        field("Edit1", kRemark, R::Remark, 2, 100),
    };
    m.approver = QStringLiteral("Edit2");
    m.handler = QStringLiteral("Edit3");
    m.remark = QStringLiteral("Edit1");
    m.firstFocus = QStringLiteral("Edit2");
    m.personHint = personHint(QStringLiteral("审批人，经办人"), QStringLiteral("审批人"));
    lookupKeys(m);
    // The article ID sits in hidden column 9 and stock in 10, so each row carries 11 cells.
    m.articleIdColumn = 9;
    m.stockColumn = 10;
    m.lastHiddenColumn = 10;
    m.storageField = QStringLiteral("DBLookupComboBox1");
    m.storageMissing = QStringLiteral("%1 不能为空！请选择 %1！").arg(storageLabel);
    m.clearsOnStorageChange = true;
    return m;
}

// Members are pushed in this order; all() hands the order out unchanged, and byClass returns the
// first match.
std::vector<EntryMember> build() {
    std::vector<EntryMember> out;

    {   // The request: any article of the register, no stock effect.
        EntryMember m = ofKind(DocKind::SQ);
        m.groupTitles = {QStringLiteral("申请信息")};
        m.fields = {
            field("Edit2", QStringLiteral("申  请  人："), R::Person, 0, 20),
            field("DateTimePicker1", QStringLiteral("申请日期："), R::Date, 0),
            field("Edit3", kHandler, R::Person, 0, 20, "DefHandler"),
            field("Edit1", kRemark, R::Remark, 2, 100),
        };
        // No storage field and no stock column, so a row's only hidden cell is the article ID in
        // column 9.
        m.departmentLabel = QStringLiteral("Label3");
        m.mainPerson = QStringLiteral("Edit2");
        m.handler = QStringLiteral("Edit3");
        m.remark = QStringLiteral("Edit1");
        m.firstFocus = QStringLiteral("DateTimePicker1");
        m.personHint = personHint(QStringLiteral("申请人，经办人"), QStringLiteral("申请人"));
        lookupKeys(m);
        // The code column takes typed text instead of being locked once an article is chosen.
        m.keys[1] = K::Free;
        m.articleIdColumn = 9;
        m.lastHiddenColumn = 9;
        m.quickEntry = QStringLiteral("SQ");
        out.push_back(m);
    }
    {   // The purchase: the one window whose lines may create articles.
        EntryMember m = ofKind(DocKind::CG);
        m.groupTitles = {QStringLiteral("供应商信息"), QStringLiteral("采购信息")};
        m.fields = supplierGroup();
        m.fields.push_back(field("DateTimePicker1", QStringLiteral("采购日期："), R::Date, 1));
        m.fields.push_back(field("Edit7", QStringLiteral("采  购  人："), R::Person, 1, 20, "DefBuyer"));
        m.fields.push_back(field("Edit8", kHandler, R::Person, 1, 20, "DefHandler"));
        m.fields.push_back(field("DBLookupComboBox1", QStringLiteral("入库仓库："), R::Storage, 1, 0, "DefStorageID"));
        m.fields.push_back(field("Edit6", kRemark, R::Remark, 1, 100));
        m.mainPerson = QStringLiteral("Edit7");
        m.handler = QStringLiteral("Edit8");
        m.remark = QStringLiteral("Edit6");
        m.firstFocus = QStringLiteral("Edit1");
        m.personHint = personHint(QStringLiteral("采购人，经办人"), QStringLiteral("采购人"));
        // Code, name, model and unit are typed freely, price and quantity take decimals, and the
        // hidden article ID column 9 swallows keys.
        const K k[10] = {K::EnterOnly, K::Free,    K::Free,      K::Free, K::Free,
                         K::Decimal,   K::Decimal, K::EnterOnly, K::Free, K::Swallowed};
        std::copy(std::begin(k), std::end(k), m.keys);
        m.articleIdColumn = 9;
        // There is no stock column; the request line ID sits in column 10. requestPrefill also
        // skips the stock lookup for purchases.
        m.requestLineColumn = 10;
        m.lastHiddenColumn = 10;
        m.navigateByCode = true;
        m.storageField = QStringLiteral("DBLookupComboBox1");
        m.requestPrefill = true;
        m.quickEntry = QStringLiteral("CG");
        m.importButton = true;
        out.push_back(m);
    }
    {   // The return to a supplier: a supplier chosen with the finder, prices editable.
        EntryMember m = ofKind(DocKind::TH);
        m.groupTitles = {QStringLiteral("供应商信息"), QStringLiteral("退货信息")};
        m.fields = supplierGroup();
        m.fields.push_back(field("DateTimePicker1", QStringLiteral("退货日期："), R::Date, 1));
        m.fields.push_back(field("Edit7", QStringLiteral("退  货  人："), R::Person, 1, 20, "DefBuyer"));
        m.fields.push_back(field("Edit8", kHandler, R::Person, 1, 20, "DefHandler"));
        m.fields.push_back(field("DBLookupComboBox1", QStringLiteral("出库仓库："), R::Storage, 1, 0, "DefStorageID"));
        m.fields.push_back(field("Edit6", kRemark, R::Remark, 1, 100));
        m.mainPerson = QStringLiteral("Edit7");
        m.handler = QStringLiteral("Edit8");
        m.remark = QStringLiteral("Edit6");
        m.firstFocus = QStringLiteral("Edit1");
        m.personHint = personHint(QStringLiteral("退货人，经办人"), QStringLiteral("退货人"));
        lookupKeys(m);
        // Restores the price column to Decimal after lookupKeys swallowed it, so supplier-return
        // prices can be typed.
        m.keys[5] = K::Decimal;
        m.articleIdColumn = 9;
        m.stockColumn = 10;
        m.lastHiddenColumn = 10;
        m.navigateByCode = true;
        m.storageField = QStringLiteral("DBLookupComboBox1");
        m.storageMissing = QStringLiteral("出库仓库 不能为空！请选择 出库仓库！");
        out.push_back(m);
    }
    {   // The requisition: lines from the lookup, a request or an article pack.
        EntryMember m = ofKind(DocKind::LY);
        m.groupTitles = {QStringLiteral("领用信息")};
        m.fields = {
            field("Edit2", QStringLiteral("领  用  人："), R::Person, 0, 20),
            field("DateTimePicker1", QStringLiteral("领用日期："), R::Date, 0),
            field("DBLookupComboBox1", QStringLiteral("出库仓库："), R::Storage, 0, 0, "DefStorageID"),
            field("Edit3", kHandler, R::Person, 0, 20, "DefHandler"),
            field("DBLookupComboBox2", QStringLiteral("物  品  包："), R::Pack, 0),
            field("Edit1", kRemark, R::Remark, 2, 100),
        };
        m.departmentLabel = QStringLiteral("Label3");
        m.mainPerson = QStringLiteral("Edit2");
        m.handler = QStringLiteral("Edit3");
        m.remark = QStringLiteral("Edit1");
        m.firstFocus = QStringLiteral("Edit2");
        m.personHint = personHint(QStringLiteral("领用人，经办人"), QStringLiteral("领用人"));
        lookupKeys(m);
        m.articleIdColumn = 9;
        m.stockColumn = 10;
        m.requestLineColumn = 11;
        m.lastHiddenColumn = 11;
        m.storageField = QStringLiteral("DBLookupComboBox1");
        m.storageMissing = QStringLiteral("出库仓库 不能为空！请选择 出库仓库！");
        m.requestPrefill = true;
        m.packField = QStringLiteral("DBLookupComboBox2");
        out.push_back(m);
    }
    {   // The loan: a visible loan-days column 9, hidden cells from 10 on.
        EntryMember m = ofKind(DocKind::JY);
        m.groupTitles = {QStringLiteral("借用信息")};
        m.fields = {
            field("Edit2", QStringLiteral("借  用  人："), R::Person, 0, 20),
            field("DateTimePicker1", QStringLiteral("借用日期："), R::Date, 0),
            field("Edit3", QStringLiteral("审  批  人："), R::Person, 0, 20, "DefApprover"),
            field("Edit4", kHandler, R::Person, 0, 20, "DefHandler"),
            field("DBLookupComboBox1", QStringLiteral("出库仓库："), R::Storage, 0, 0, "DefStorageID"),
            field("DBLookupComboBox2", QStringLiteral("物  品  包："), R::Pack, 0),
            field("Edit1", kRemark, R::Remark, 2, 100),
        };
        m.departmentLabel = QStringLiteral("Label4");
        m.mainPerson = QStringLiteral("Edit2");
        m.approver = QStringLiteral("Edit3");
        m.handler = QStringLiteral("Edit4");
        m.remark = QStringLiteral("Edit1");
        m.firstFocus = QStringLiteral("Edit2");
        m.personHint = personHint(QStringLiteral("借用人，审批人，经办人"), QStringLiteral("借用人"));
        lookupKeys(m);
        // The loan-days column 9 takes digits only, replacing the Swallowed rule lookupKeys gave
        // column 9.
        m.keys[9] = K::Digits;
        m.visibleColumns = 10;
        m.articleIdColumn = 10;
        m.stockColumn = 11;
        m.requestLineColumn = 12;
        m.lastHiddenColumn = 12;
        m.storageField = QStringLiteral("DBLookupComboBox1");
        m.storageMissing = QStringLiteral("出库仓库 不能为空！请选择 出库仓库！");
        m.requestPrefill = true;
        m.packField = QStringLiteral("DBLookupComboBox2");
        // defaultLoanDays makes EntryDraft copy loan days through column 9 in both directions.
        m.defaultLoanDays = true;
        out.push_back(m);
    }
    {   // The return: lines are a person's outstanding loan or requisition lines.
        EntryMember m = ofKind(DocKind::GH);
        m.groupTitles = {QStringLiteral("归还信息")};
        m.fields = {
            field("Edit2", QStringLiteral("归  还  人："), R::Person, 0, 20),
            field("DateTimePicker1", QStringLiteral("归还日期："), R::Date, 0),
            field("Edit3", kHandler, R::Person, 0, 20, "DefHandler"),
            field("Edit1", kRemark, R::Remark, 2, 100),
        };
        m.mainPerson = QStringLiteral("Edit2");
        m.handler = QStringLiteral("Edit3");
        m.remark = QStringLiteral("Edit1");
        m.firstFocus = QStringLiteral("Edit2");
        m.personHint = personHint(QStringLiteral("归还人，经办人"), QStringLiteral("归还人"));
        lookupKeys(m);
        m.articleIdColumn = 9;
        // Columns 10 to 13 hold the outstanding quantity, source storage, source table and source
        // line, which EntryDraft copies only for this kind. There is no stock or request-line
        // column.
        m.lastHiddenColumn = 13;
        m.clearsOnPersonChange = true;
        out.push_back(m);
    }
    {   // The transfer: a source and a destination storage, no storage default.
        EntryMember m = ofKind(DocKind::DB);
        m.groupTitles = {QStringLiteral("调拨信息")};
        // Neither storage field of the transfer passes a default name to field().
        EntryField from = field("DBLookupComboBox1", QStringLiteral("调拨仓库："), R::Storage, 0);
        from.toolTip = QStringLiteral("调出仓库：物品从这个仓库调出（减少这个仓库的库存）");
        EntryField to = field("DBLookupComboBox2", QStringLiteral("入库名称："), R::Storage, 0);
        to.toolTip = QStringLiteral("调入仓库：物品调入这个仓库（增加这个仓库的库存）");
        m.fields = {
            from,
            field("DateTimePicker1", QStringLiteral("调拨日期："), R::Date, 0),
            to,
            field("Edit1", kHandler, R::Person, 0, 20, "DefHandler"),
            field("Edit2", kRemark, R::Remark, 2, 100),
        };
        m.handler = QStringLiteral("Edit1");
        m.remark = QStringLiteral("Edit2");
        m.firstFocus = QStringLiteral("DBLookupComboBox1");
        m.personHint = personHint(QStringLiteral("经办人"), QStringLiteral("经办人"));
        lookupKeys(m);
        m.articleIdColumn = 9;
        m.stockColumn = 10;
        m.lastHiddenColumn = 10;
        m.storageField = QStringLiteral("DBLookupComboBox1");
        // The destination is what controlOf returns for Storage2, while the source is the storage
        // field that storageMissing names.
        m.destinationField = QStringLiteral("DBLookupComboBox2");
        m.storageMissing = QStringLiteral("调拨仓库 不能为空！请选择 调拨仓库！");
        m.clearsOnStorageChange = true;
        out.push_back(m);
    }
    // The write-off.
    out.push_back(oneStorageMember(DocKind::BS, "报损", QStringLiteral("出库仓库")));
    // The surplus: any stock row of the storage, whatever its quantity.
    out.push_back(oneStorageMember(DocKind::BY, "报溢", QStringLiteral("入库仓库")));
    return out;
}

} // namespace

namespace EntryMembers {

const std::vector<EntryMember>& all() {
    // A function-local static: built on the first call, with initialisation that C++ makes
    // thread-safe, and kept after that, so references returned by byClass stay valid.
    static const std::vector<EntryMember> members = build();
    return members;
}

const EntryMember& byClass(const QString& className) {
    for (const EntryMember& m : all())
        if (m.className == className) return m;
    // There is no fallback: an unknown window class throws invalid_argument naming the class.
    throw std::invalid_argument("EntryMembers: unknown window " + className.toStdString());
}

bool zeroPrice(const EntryMember& m) {
    const Session& s = session();
    // Only requisition, loan, transfer and return have a zero-price switch; every other kind
    // reports false.
    switch (m.kind) {
    case DocKind::LY: return s.ZeroPriceLY;
    case DocKind::JY: return s.ZeroPriceJY;
    case DocKind::DB: return s.ZeroPriceDB;
    case DocKind::GH: return s.ZeroPriceGH;
    default: return false;
    }
}

} // namespace EntryMembers
