/*
 * Registers TfrmWare_Q under its class name as a child window, built from the caller's parent and
 * option.
 */
#include "views/windows/ViewWindows.h"

#include "app/windows/WindowRegistry.h"
#include "views/windows/TfrmWare_Q.h"

void registerViewWindows() {
    WindowRegistry::add(QStringLiteral("TfrmWare_Q"), WindowKind::Child,
                        [](QWidget* parent, const QVariant& option) -> QWidget* { return new TfrmWare_Q(parent, option); });
}
