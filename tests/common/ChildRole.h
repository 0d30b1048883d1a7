#pragma once
// A part of a test that runs as a program of its own: another workstation
// at the same database, with its own session and its own connection. The
// test starts its own test program again with KELVORA_TEST_CHILD naming the
// part; that program runs the part instead of the tests and ends with the
// part's exit code.

#include <QProcess>
#include <QStringList>

#include <functional>

namespace ChildRole {

// args: the arguments the test started the part with.
using Part = std::function<int(const QStringList& args)>;

// Makes a part known under its name (a namespace-scope object of the test file).
struct Register {
    Register(const char* name, Part part);
};

// Starts the test program as the part, with its arguments.
void start(QProcess& process, const char* name, const QStringList& args);

// In main, after the application is made: runs the part KELVORA_TEST_CHILD
// names and returns its exit code; -1 in a test run.
int runIfAsked();

} // namespace ChildRole
