/*
 * Provides the person finder. ask() builds the dialog, stores the target and the search text in
 * two hidden labels, and runs it modally. On show, FormShow runs myRef, which queries SPerson with
 * three case-insensitive LIKE tests built by the SQL dialect. A choice is written by writeChoice:
 * it takes the edit name out of the target, writes the name into it, and looks the target up in
 * kTargets to decide whether the department also goes to a label. The labels are the dialog's only
 * state.
 */
#include "master/windows/FindProson.h"

#include "app/windows/DataGrid.h"
#include "master/windows/FinderHost.h"
#include "platform/SqlDialect.h"
#include "platform/Db.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Pairs a target text with the label that takes the department; an empty label means only the name
// is written.
struct Target {
    const char* target;
    const char* departmentLabel;
};
// The person fields of the entry windows; three of them also carry the
// person's department.
const Target kTargets[] = {
    {"frmIN_CG.Edit7.Text", ""},  {"frmIN_CG.Edit8.Text", ""},        {"frmOut_TH.Edit7.Text", ""},
    {"frmOut_TH.Edit8.Text", ""}, {"frmIN_GH.Edit2.Text", ""},        {"frmIN_GH.Edit3.Text", ""},
    {"frmOut_BS.Edit2.Text", ""}, {"frmOut_BS.Edit3.Text", ""},       {"frmOut_JC.Edit2.Text", "Label4"},
    {"frmOut_JC.Edit3.Text", ""}, {"frmOut_JC.Edit4.Text", ""},       {"frmOut_LY.Edit2.Text", "Label3"},
    {"frmOut_LY.Edit3.Text", ""}, {"frmDB_In.Edit1.Text", ""},        {"frmSQ_In.Edit2.Text", "Label3"},
    {"frmSQ_In.Edit3.Text", ""},  {"frmIn_BY.Edit2.Text", ""},        {"frmIn_BY.Edit3.Text", ""},
};
} // namespace

TfrmFindProson::TfrmFindProson(FinderHost& host)
    : FinderDialog(host, QStringLiteral("frmFindProson"), QStringLiteral("查找 人员"), QSize(480, 400)) {
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The labels are never shown; they only carry the target and the search text from the opener
    // to myRef and writeChoice.
    Label1->hide();
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
}

int TfrmFindProson::ask(FinderHost& host, const QString& target, const QString& text) {
    // The dialog lives on the stack and is destroyed when ask returns.
    TfrmFindProson f(host);
    f.setTarget(target);
    f.setSearchText(text);
    return f.exec();
}

void TfrmFindProson::setTarget(const QString& target) { Label1->setText(target); }
void TfrmFindProson::setSearchText(const QString& text) { Label2->setText(text); }

int TfrmFindProson::myRef() {
    const QString p = Db::likePattern(Label2->text());
    const SqlDialect& d = sqlDialect();
    // The same pattern is bound to all three placeholders, so a row matches when the name, the
    // PName-like pinyin column thePY or the staff number matches it. Rows are ordered by
    // department, then by name, through gbkOrder.
    DBGrid1->setQuery(QStringLiteral("select theNum as 工号,DName as 部门名称,"
                                     "PName as 人员姓名,theJob as 职务 "
                                     " from SPerson"
                                     " Where %1 OR %2 OR %3 "
                                     " order by %4")
                          .arg(d.likeNoCase(QStringLiteral("PName")), d.likeNoCase(QStringLiteral("thePY")),
                               d.likeNoCase(QStringLiteral("theNum")), d.gbkOrder({QStringLiteral("DName"), QStringLiteral("PName")})),
                      {p, p, p});
    // One width for each of the four selected columns.
    DBGrid1->setFieldWidths({80, 100, 150, 100});
    return DBGrid1->rowCount();
}

void TfrmFindProson::FormShow() { myRef(); }

QString TfrmFindProson::editOf(const QString& target) {
    // "frmOut_LY.Edit2.Text" splits into three parts and gives "Edit2". "a.b.c.Text" has four
    // parts and gives an empty result. The window part is not checked against the opener.
    const QStringList parts = target.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() ||
        parts[2].compare(QLatin1String("Text"), Qt::CaseInsensitive) != 0)
        return QString();
    return parts[1];
}

QString TfrmFindProson::departmentLabelOf(const QString& target) {
    // The comparison ignores case, so "FRMOUT_LY.EDIT2.TEXT" also gives "Label3". Unknown targets
    // give an empty string.
    for (const Target& t : kTargets)
        if (target.compare(QLatin1String(t.target), Qt::CaseInsensitive) == 0) return QLatin1String(t.departmentLabel);
    return QString();
}

QStringList TfrmFindProson::knownTargets() {
    QStringList out;
    for (const Target& t : kTargets) out << QLatin1String(t.target);
    return out;
}

void TfrmFindProson::writeChoice(int row) {
    const QString target = Label1->text();
    const QString edit = editOf(target);
    // An unparsable target writes nothing, yet myLoad still accepts and closes the dialog.
    if (edit.isEmpty()) return;
    // setControlText's result is not checked: a missing edit is skipped silently.
    host().setControlText(edit, DBGrid1->text(row, QStringLiteral("人员姓名")));
    const QString label = departmentLabelOf(target);
    if (!label.isEmpty()) host().setControlText(label, DBGrid1->text(row, QStringLiteral("部门名称")));
}
