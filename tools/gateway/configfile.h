#pragma once
// A gateway's settings kept in a file, for a service that runs one gateway
// per device: one "key = value" a line, where the key is a long option's name
// without its dashes (`device = 192.168.1.50`, `tsl-udp = 8900`); a switch
// takes true or false; '#' starts a comment line; blank lines are passed
// over. A value may be put in double quotes to keep blanks at its ends.
// Secrets are not kept here: a token is named by its file (`token-file`).

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

// The command-line arguments the file at `path` stands for, in its order,
// for a parser that knows `options`. Throws ArgumentError naming the file
// and line of the first fault: an unreadable file, a line without '=', an
// unknown or repeated key, a switch that is neither true nor false, an
// empty value.
QStringList readConfigFile(const QString &path, const QList<QCommandLineOption> &options);
