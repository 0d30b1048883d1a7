/*
 * Registers TfrmWare_Q as a child window under its class name, built from the parent and option
 * passed in.
 */
#include "views/ViewWindows.h"

#include "app/WindowRegistry.h"
#include "views/TfrmWare_Q.h"

void registerViewWindows() {
    WindowRegistry::add(QStringLiteral("TfrmWare_Q"), WindowKind::Child,
                        [](QWidget* parent, const QVariant& option) -> QWidget* { return new TfrmWare_Q(parent, option); });
}
