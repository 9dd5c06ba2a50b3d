#pragma once
// The controller's standard output, checked: a result that could not be
// written (a full disk, a closed or broken stdout) must not end in success.

#include <QByteArray>
#include <QString>

// Makes sure file descriptors 0, 1 and 2 are open before anything else opens
// a file or socket, so that no socket takes a closed stream's number and
// receives the program's text. A closed stdout is remembered: writing to it
// fails.
void guardStandardStreams();

// Writes `bytes` to stdout and flushes; false when that failed, now or before.
bool writeOutput(const QByteArray &bytes);

// Why writing the output failed, or an empty string.
QString outputFailure();

// Checks that everything written has reached stdout.
void flushOutput();
