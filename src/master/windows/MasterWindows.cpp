/*
 * Puts each master-data window in the window registry under its class name, together with a
 * factory that builds it for a given parent. The basic registers, the article register, the
 * article query and the user list open as child windows; the password change opens as a modal
 * window. Every factory here ignores the QVariant argument the registry passes.
 */
#include "master/windows/MasterWindows.h"

#include "app/windows/WindowRegistry.h"
#include "master/windows/ArticleQuery.h"
#include "master/windows/ArticleRegister.h"
#include "master/windows/RegisterMembers.h"
#include "master/windows/TfrmRegister.h"
#include "master/windows/UserGrants.h"
#include "master/windows/UserWindows.h"

void registerMasterWindows() {
    // The basic registers: child windows of the main window, one member each.
    for (const QString& cls : RegisterMembers::basicRegisters()) {
        // Each lambda keeps its own copy of cls, so that one factory builds the register of that
        // name.
        WindowRegistry::add(cls, WindowKind::Child,
                            [cls](QWidget* parent, const QVariant&) -> QWidget* { return RegisterMembers::create(cls, parent); });
    }
    // The article register and the article query (menu entries 411 and 412).
    WindowRegistry::add(QStringLiteral("TfrmArticle_M"), WindowKind::Child,
                        [](QWidget* parent, const QVariant&) -> QWidget* { return new TfrmArticle_M(parent); });
    WindowRegistry::add(QStringLiteral("TfrmArticle_Q"), WindowKind::Child,
                        [](QWidget* parent, const QVariant&) -> QWidget* { return new TfrmArticle_Q(parent); });
    // Users and the password.
    WindowRegistry::add(QStringLiteral("TfrmUser"), WindowKind::Child, [](QWidget* parent, const QVariant&) -> QWidget* {
        // The user list is the generic register window, driven by the spec UserGrants gives.
        return new TfrmRegister(UserGrants::userSpec(), parent);
    });
    WindowRegistry::add(QStringLiteral("TfrmChangePass"), WindowKind::Modal,
                        [](QWidget* parent, const QVariant&) -> QWidget* { return new TfrmChangePass(parent); });
}
