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
    // A Windows console program ends its lines with CR LF; the tests read
    // lines as on Linux.
    auto lines = [](const QByteArray& bytes) { return QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")); };
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, lines(p.readAllStandardOutput()),
            lines(p.readAllStandardError())};
}
