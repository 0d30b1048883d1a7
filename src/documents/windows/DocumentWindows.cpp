#include "documents/windows/DocumentWindows.h"

#include "app/windows/WindowRegistry.h"
#include "documents/windows/EntryWindows.h"

namespace {

template <typename W>
void addEntry(const char* name) {
    WindowRegistry::add(QString::fromLatin1(name), WindowKind::Modal, [](QWidget* parent, const QVariant& option) -> QWidget* {
        return new W(parent, option.toMap());
    });
}

} // namespace

void registerDocumentWindows() {
    addEntry<TfrmSQ_In>("TfrmSQ_In");
    addEntry<TfrmIN_CG>("TfrmIN_CG");
    addEntry<TfrmOut_TH>("TfrmOut_TH");
    addEntry<TfrmOut_LY>("TfrmOut_LY");
    addEntry<TfrmOut_JC>("TfrmOut_JC");
    addEntry<TfrmIn_GH>("TfrmIn_GH");
    addEntry<TfrmDB_In>("TfrmDB_In");
    addEntry<TfrmOut_BS>("TfrmOut_BS");
    addEntry<TfrmIn_BY>("TfrmIn_BY");
}
