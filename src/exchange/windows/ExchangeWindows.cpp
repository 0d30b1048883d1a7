/*
 * Adds the three spreadsheet import windows to the window registry under their class names, each
 * as a modal dialog that a small factory builds on demand.
 */
#include "exchange/windows/ExchangeWindows.h"

#include "app/windows/WindowRegistry.h"
#include "exchange/windows/ImportWindows.h"

void registerExchangeWindows() {
    // Each factory ignores the QVariant argument, because these windows take no start value.
    WindowRegistry::add(QStringLiteral("TfrmIn_A"), WindowKind::Modal,
                        [](QWidget* parent, const QVariant&) { return new TfrmIn_A(parent); });
    WindowRegistry::add(QStringLiteral("TfrmIn_P"), WindowKind::Modal,
                        [](QWidget* parent, const QVariant&) { return new TfrmIn_P(parent); });
    WindowRegistry::add(QStringLiteral("TfrmIn_G"), WindowKind::Modal,
                        [](QWidget* parent, const QVariant&) { return new TfrmIn_G(parent); });
}
