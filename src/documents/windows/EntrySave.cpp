// "保存" of the entry window: gather, save, and after a commit reset the
// window before anything else can fail.
#include "documents/windows/EntryWindow.h"

#include "app/PrintHook.h"
#include "app/TfrmDM.h"
#include "app/windows/WindowRegistry.h"
#include "documents/windows/EntryGather.h"
#include "documents/windows/EntryGrid.h"
#include "platform/Guard.h"
#include "platform/Ui.h"

#include <QLabel>
#include <QMetaObject>

void EntryWindow::BitBtn1Click() {
    StringGrid1->setFocus(Qt::OtherFocusReason);  // an open cell editor commits its text first
    const DocumentDraft draft = EntryDraft::gather(*this);
    const SaveOutcome o = saveDocument(DM(), draft);
    // The purchase's supplier found or created by name stays chosen, so
    // another attempt does not create it again.
    if (!o.supplierId.isEmpty()) setControlText(QStringLiteral("LabJSSID"), o.supplierId);
    if (!o.saved) {
        showMessage(o.message);
        if (o.focus == DocField::Lines) focusCell(o.row, o.column);
        else focusControl(EntryDraft::controlOf(member_, o.focus));
        return;
    }
    // Committed. The window forgets the document first: whatever fails from
    // here on (the message, the print) cannot leave its lines for a second save.
    const QString number = o.number;
    resetHeader();
    myStringLoad();
    focusControl(member_.firstFocus);
    // The box names the document, so that it can be found again ("采购入库单 保存成功！单号：2403070001").
    showMessage(o.message + QStringLiteral("单号：") + number);
    guarded([&] { PrintHook::print(member_.headerTable, number); });
    if (!OpenedFrom.isEmpty()) {
        // A return picked in an item list: the list shows the line settled.
        const QString list = OpenedFrom == QLatin1String("YLB_LY") ? QStringLiteral("TfrmYLB_LY") : QStringLiteral("TfrmYLB_JC");
        if (QWidget* w = WindowRegistry::latest(list)) guarded([w] { QMetaObject::invokeMethod(w, "requery"); });
        accept();
    }
}
