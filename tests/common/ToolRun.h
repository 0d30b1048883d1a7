#pragma once
// Runs the build's kelvora-tool (KELVORA_TOOL, defined for every test
// program) with the arguments and waits for it to end.

#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun {
    int code = -1;  // the exit code; -1 when the tool did not end normally
    QString out;    // standard output
    QString err;    // standard error
    // Both, standard output first.
    QString text() const { return out + err; }
};

inline ToolRun runTool(const QStringList& args, int timeoutMs = 600000) {
    QProcess p;
    p.start(QStringLiteral(KELVORA_TOOL), args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
