/*
 * Gives each of the nine stock documents its own window class. Each class adds nothing but a
 * constructor that passes its own class name as a string to EntryWindow, along with the parent and
 * the options map. EntryWindow takes the member of EntryMembers named by that string, and that
 * member alone decides the design. So every window is built, filled and saved the same way and
 * differs only in its member.
 */
#pragma once
// The nine entry windows by their class names: each is the one entry
// window over its member (EntryMembers), nothing more.

#include "documents/windows/EntryWindow.h"

class TfrmSQ_In : public EntryWindow {
    Q_OBJECT
public:
    // The string must match the class name exactly. EntryWindow builds from the member found under
    // that name, so a class renamed without its string still gets the old member.
    explicit TfrmSQ_In(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmSQ_In"), parent, options) {}
};

class TfrmIN_CG : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmIN_CG(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmIN_CG"), parent, options) {}
};

class TfrmOut_TH : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmOut_TH(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmOut_TH"), parent, options) {}
};

class TfrmOut_LY : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmOut_LY(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmOut_LY"), parent, options) {}
};

class TfrmOut_JC : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmOut_JC(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmOut_JC"), parent, options) {}
};

class TfrmIn_GH : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmIn_GH(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmIn_GH"), parent, options) {}
};

class TfrmDB_In : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmDB_In(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmDB_In"), parent, options) {}
};

class TfrmOut_BS : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmOut_BS(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmOut_BS"), parent, options) {}
};

class TfrmIn_BY : public EntryWindow {
    Q_OBJECT
public:
    explicit TfrmIn_BY(QWidget* parent = nullptr, const QVariantMap& options = {})
        : EntryWindow(QStringLiteral("TfrmIn_BY"), parent, options) {}
};
