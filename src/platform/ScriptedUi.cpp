/*
 * A scripted Ui that records each box in messages and answers questions and pickers from the front
 * of the answers and files queues. Constructing it installs it as the Ui and destroying it
 * installs nullptr, so one instance should live at a time. Print previews and busy calls are
 * logged, with optional hooks for PDF output and for cancelling.
 */
#include "platform/ScriptedUi.h"

#include <QPdfWriter>

ScriptedUi::ScriptedUi() { Ui::install(this); }
ScriptedUi::~ScriptedUi() { Ui::install(nullptr); }

void ScriptedUi::message(const QString& text, const QString& caption, MsgIcon icon) {
    messages.append({text, caption, icon, false});
}

bool ScriptedUi::question(const QString& text, const QString& caption, MsgIcon icon) {
    messages.append({text, caption, icon, true});
    return answers.isEmpty() ? false : answers.dequeue();
}

bool ScriptedUi::questionYesDefault(const QString& text, const QString& caption, MsgIcon icon) {
    // The fifth field marks this question as having Yes preselected.
    messages.append({text, caption, icon, true, true});
    return answers.isEmpty() ? false : answers.dequeue();
}

QString ScriptedUi::openFileName(const QString&, const QString&, const QString&) {
    return files.isEmpty() ? QString() : files.dequeue();
}
QString ScriptedUi::saveFileName(const QString&, const QString&, const QString&) {
    return files.isEmpty() ? QString() : files.dequeue();
}
QString ScriptedUi::folderName(const QString&, const QString&) {
    return files.isEmpty() ? QString() : files.dequeue();
}

bool ScriptedUi::openExternal(const QUrl& url) {
    opened.append(url);
    return openSucceeds;
}

void ScriptedUi::printPreview(const QString& title, const std::function<void(QPagedPaintDevice*)>& paint) {
    previews.append(title);
    // Without a PDF path only the title is kept, and paint is never called.
    if (previewPdf.isEmpty()) return;
    // The resolution of a high-resolution printer.
    QPdfWriter writer(previewPdf);
    writer.setResolution(1200);
    paint(&writer);
}

QStringList ScriptedUi::texts() const {
    QStringList t;
    for (const auto& m : messages) t << m.text;
    return t;
}

// The count is incremented before the comparison, so it is 1 on the first call. With cancelBusyAt
// 3, the third call returns false. With the default of 0, a count starting at 0 never matches.
bool ScriptedUi::busyGoOn() { return ++busyWaits != cancelBusyAt; }

void ScriptedUi::busy(bool on) {
    busyStates << on;
    if (onBusy) onBusy(on);
}
