#include "documents/windows/DocumentWindows.h"

#include "app/windows/WindowRegistry.h"
#include "documents/windows/EntryWindow.h"

// Each kind's entry window is the one entry window over the kind's member,
// registered under the window class the menu names.
void registerDocumentWindows() {
    for (const DocKindInfo& k : docKinds()) {
        const QString className = k.windowClass;
        WindowRegistry::add(className, WindowKind::Modal, [className](QWidget* parent, const QVariant& option) -> QWidget* {
            return new EntryWindow(className, parent, option.toMap());
        });
    }
}
