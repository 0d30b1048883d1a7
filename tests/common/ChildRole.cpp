/*
 * Keeps a table of named test parts that a test program can run as a child copy of itself. start()
 * relaunches the current executable with KELVORA_TEST_CHILD naming the part, and runIfAsked() in
 * that copy looks the name up and runs the part.
 */
#include "ChildRole.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcessEnvironment>

#include <cstdio>

namespace ChildRole {

namespace {
// A function-local static exists before any namespace-scope Register object of another file
// inserts into it, whatever their initialization order.
QHash<QString, Part>& parts() {
    static QHash<QString, Part> p;
    return p;
}
} // namespace

// A second registration under the same name replaces the first.
Register::Register(const char* name, Part part) { parts().insert(QString::fromUtf8(name), std::move(part)); }

void start(QProcess& process, const char* name, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVORA_TEST_CHILD"), QString::fromUtf8(name));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), args);
}

int runIfAsked() {
    const QString name = qEnvironmentVariable("KELVORA_TEST_CHILD");
    if (name.isEmpty()) return -1;
    const auto it = parts().constFind(name);
    if (it == parts().constEnd()) {
        std::fprintf(stderr, "no test part named %s\n", qPrintable(name));
        return 99;
    }
    // mid(1) drops the program path, so the part sees only the arguments start() passed.
    return it.value()(QCoreApplication::arguments().mid(1));
}

} // namespace ChildRole
