/*
 * Keeps an article's accessory list and its FJCount sum in step, and shows both in a dialog. add
 * and remove each change UArticle.FJCount by the accessory's quantity and write UAccessory inside
 * the same Transaction, run through WriteRetry::run. TfrmA_FJ lists the accessories of articleId_
 * through listSql and saves new ones from three entry fields through add. It deletes the current
 * row through remove after a confirmation and reloads with myRef after each change. Whenever it
 * closes, it emits closed(caller_).
 */
#include "master/windows/Accessories.h"

#include "app/windows/DataGrid.h"
#include "app/TfrmDM.h"
#include "master/windows/GbkLineEdit.h"
#include "platform/Guard.h"
#include "platform/Ui.h"
#include "platform/SqlDialect.h"
#include "platform/WriteRetry.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace Accessories {

QString listSql() {
    // The query has one parameter, the article's ID, which myRef binds. ID and AID are selected
    // for D1Click and hidden in the grid.
    return QStringLiteral("SELECT theName AS 附件名称, theCount AS 数量, Remark AS 备注, ID, AID FROM UAccessory "
                          "WHERE (AID = ?) ");
}

Outcome add(const QString& articleId, const QString& name, const QString& count, const QString& remark) {
    // Failures on the name and a vanished article report Field::Name, while failures on the count
    // report Field::Count. BitBtn1Click picks the editor to focus from that field.
    if (name.trimmed().isEmpty()) return {Field::Name, QStringLiteral("附件名称 不能为空！")};
    const QString c = count.trimmed();
    if (c.isEmpty()) return {Field::Count, QStringLiteral("数量 不能为空！")};
    bool ok = false;
    const int n = c.toInt(&ok);
    // The text has already been trimmed, so " 7 " counts as 7. "12", "007" and "0" pass. "-1"
    // fails on n < 0, "1000" fails on its four characters, and "+5" fails on its sign.
    if (!ok || n < 0 || c.size() > CountDigits || c.startsWith(QLatin1Char('+')))
        return {Field::Count, QStringLiteral("数量 必须是不超过三位的整数！")};
    const qlonglong id = articleId.trimmed().toLongLong(&ok);
    Db& db = DM().db();
    // An ID that does not parse, or no longer matches a UArticle row, is refused before any write.
    // FJCount is therefore never raised for an absent article.
    if (!ok || db.count(QStringLiteral("select ID from UArticle where ID=?"), {id}) == 0)
        return {Field::Name, QStringLiteral("该物品已不存在，可能已被删除！")};
    return WriteRetry::run(db, [&]() -> Outcome {
        Transaction tx(db);
        // ifNull treats a NULL FJCount as 0; in SQL, NULL + 3 would stay NULL. The FJCount update
        // runs before the insert, and commit is reached only after both exec calls return.
        db.exec(QStringLiteral("UPDATE UArticle SET FJCount = %1 + ? WHERE (ID = ?)").arg(dialectOf(db).ifNull(QStringLiteral("FJCount"), QStringLiteral("0"))),
                {n, id});
        db.exec(QStringLiteral("INSERT INTO UAccessory (AID, theName, theCount, Remark) VALUES (?, ?, ?, ?)"),
                {id, name, n, remark});
        tx.commit();
        return {};
    });
}

bool remove(qlonglong accessoryId) {
    Db& db = DM().db();
    return WriteRetry::run(db, [&]() -> bool {
        Transaction tx(db);
        // The quantity and the article are read from the table, not from the list.
        QSqlQuery q = db.query(QStringLiteral("SELECT AID, theCount FROM UAccessory WHERE (ID = ?)"), {accessoryId});
        // An accessory that is already gone returns false before any write and without a commit.
        if (!q.next()) return false;
        const qlonglong aid = q.value(0).toLongLong();
        const qlonglong n = q.value(1).toLongLong();
        // finish releases the select's result before the same connection runs the update and the
        // delete.
        q.finish();
        // Subtracting the stored theCount undoes exactly what add added: an FJCount of 5 with an
        // accessory of 2 gives 3.
        db.exec(QStringLiteral("UPDATE UArticle SET FJCount = %1 - ? WHERE (ID = ?)").arg(dialectOf(db).ifNull(QStringLiteral("FJCount"), QStringLiteral("0"))),
                {n, aid});
        db.exec(QStringLiteral("DELETE FROM UAccessory WHERE (ID = ?)"), {accessoryId});
        tx.commit();
        return true;
    });
}

} // namespace Accessories

TfrmA_FJ::TfrmA_FJ(QWidget* parent, const QString& caption, const QString& articleId, const QString& caller)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      articleId_(articleId),
      caller_(caller) {
    setObjectName(QStringLiteral("frmA_FJ"));
    setWindowTitle(caption);
    resize(640, 460);

    auto* outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("附件列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* listBox = new QVBoxLayout(GroupBox1);
    DBGrid1 = new DataGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setToolTip(QStringLiteral("亲，鼠标右键 有惊喜哟！"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // ID and AID are loaded for deleting but not shown.
    DBGrid1->setFieldHidden(QStringLiteral("ID"));
    DBGrid1->setFieldHidden(QStringLiteral("AID"));
    DBGrid1->setFieldWidth(QStringLiteral("附件名称"), 180);
    DBGrid1->setFieldWidth(QStringLiteral("数量"), 60);
    DBGrid1->setFieldWidth(QStringLiteral("备注"), 300);
    listBox->addWidget(DBGrid1);
    outer->addWidget(GroupBox1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    D1 = PopupMenu1->addAction(QStringLiteral("删除 &D"));
    D1->setObjectName(QStringLiteral("D1"));

    auto* entry = new QGroupBox(QStringLiteral("附件信息"), this);
    entry->setObjectName(QStringLiteral("GroupBox2"));
    auto* g = new QGridLayout(entry);
    Edit1 = new GbkLineEdit(Accessories::NameBytes, QString(), entry);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The count editor takes only digits, at most CountDigits (3) of them, which is the same limit
    // add checks. It starts at 1.
    Edit2 = new GbkLineEdit(Accessories::CountDigits, GbkLineEdit::Digits, entry);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setText(QStringLiteral("1"));
    Edit2->setFixedWidth(70);
    Edit3 = new GbkLineEdit(Accessories::RemarkBytes, QString(), entry);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    g->addWidget(new QLabel(QStringLiteral("附件名称："), entry), 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("数量："), entry), 0, 2);
    g->addWidget(Edit2, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("备注："), entry), 1, 0);
    g->addWidget(Edit3, 1, 1, 1, 3);
    g->setColumnStretch(1, 1);
    outer->addWidget(entry);

    auto* row = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    row->addStretch();
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    outer->addLayout(row);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, DBGrid1);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(D1, &QAction::triggered, this, [this] { D1Click(); });
    // A right-click first makes the row under the pointer current, so 删除 acts on the clicked row.
    // The action is disabled when no row is current.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = DBGrid1->indexAt(pos);
        if (at.isValid()) DBGrid1->setCurrentRow(at.row());
        D1->setEnabled(DBGrid1->currentRow() >= 0);
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });
    // The Delete key on the list does what the menu's 删除 does.
    auto* del = new QShortcut(QKeySequence::Delete, DBGrid1, nullptr, nullptr, Qt::WidgetShortcut);
    connectGuarded(del, &QShortcut::activated, this, [this] { D1Click(); });
    enterMovesFocus(this);
}

TfrmA_FJ::~TfrmA_FJ() = default;

void TfrmA_FJ::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // shown_ limits FormShow to the first show, so hiding and showing the dialog again neither
    // reloads the list nor moves the focus.
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

void TfrmA_FJ::FormShow() {
    myRef();
    Edit1->setFocus();
}

void TfrmA_FJ::myRef() {
    bool ok = false;
    const qlonglong id = articleId_.trimmed().toLongLong(&ok);
    // An article ID that does not parse binds -1 in place of the text.
    DBGrid1->setQuery(Accessories::listSql(), {ok ? QVariant(id) : QVariant(-1)});
}

void TfrmA_FJ::BitBtn1Click() {
    const Accessories::Outcome o = Accessories::add(articleId_, Edit1->text(), Edit2->text(), Edit3->text());
    if (!o.ok()) {
        showMessage(o.message);
        (o.field == Accessories::Field::Count ? Edit2 : Edit1)->setFocus();
        return;
    }
    showMessage(windowTitle() + QStringLiteral(" 附件保存成功！"));
    myRef();
    // After a save, the name and remark are cleared and the count is reset to 1, ready for the
    // next accessory.
    Edit1->clear();
    Edit3->clear();
    Edit2->setText(QStringLiteral("1"));
    Edit1->setFocus();
}

void TfrmA_FJ::D1Click() {
    const int row = DBGrid1->currentRow();
    if (row < 0) return;
    // Only the ID is taken from the grid, and before the confirmation. remove reads the quantity
    // and article from the table itself.
    const qlonglong id = DBGrid1->value(row, QStringLiteral("ID")).toLongLong();
    if (!confirmDelete()) return;
    // A false from remove is not shown; the list is reloaded either way.
    Accessories::remove(id);
    myRef();
}

void TfrmA_FJ::done(int result) {
    QDialog::done(result);
    // done runs for accept, for reject through 退出 and for the close button, so closed is emitted
    // however the dialog ends.
    emit closed(caller_);
}
