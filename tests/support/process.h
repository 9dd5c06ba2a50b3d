#pragma once
// Runs a program to its end and collects what it left: its exit code and
// its output, for tests that drive the project's programs as processes.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ProcessResult {
    int code = -1; // the exit code; -1 when the program crashed or did not end
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `arguments` and waits at most 20 s for its end; one
// still running then is killed. With `stdoutFile` its standard output goes
// to that file, and `out` stays empty.
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QString &stdoutFile = QString());
