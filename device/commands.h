#pragma once

#include "device/statusjson.h"
#include "protocol/commandtable.h"
#include "protocol/frames.h"

#include <QStringList>
#include <functional>
#include <optional>

// A bad argument: one line naming it and saying what is allowed.
struct ArgumentError {
    QString message;
};

// What one command line asks for.
struct Plan {
    enum class Kind { Setting, Scan, Status, SnapshotSave, SnapshotRestore };
    Kind kind = Kind::Setting;
    // The command's frames for a target (none for scan and the reads).
    std::function<QVector<QByteArray>(const lv::FrameTarget &target)> frames;
    // The work mode the frames are meant for: a route sets a window in
    // multi-viewer mode and an output in switcher mode. The read-back
    // predicts in this mode; unset: in the device's own.
    std::optional<bool> switcherMode;
    // Whether a setting is read back. Not after the network settings: the
    // device then answers at another address, if at all.
    bool readBack = true;
    // Time the device needs before it answers again (loading a preset).
    int loadingMs = 0;
    QString file; // snapshot file
};

// Checks the command words and their arguments and builds the plan; throws
// ArgumentError. Snapshot files to restore are read and checked here, so that
// nothing is sent when they are bad. Commands whose first word is in
// `withheld` are treated as unknown and left out of the list of commands a
// message offers (a program that serves only part of the table).
Plan planCommand(const QStringList &words, const QStringList &withheld = {});

// One line per command: usage and what it does.
QString commandsHelp();

// The frames that bring a device to `state`. The network mode is left alone:
// the state does not hold the addresses a static setting needs.
QVector<QByteArray> restoreFrames(const lv::FrameTarget &target, const StatusPayload &state);

// Names for the help text.
QString colorKindNames();
QString colorNameList();

// Argument checks shared with the global options; they throw ArgumentError.
int parseNumber(const QString &name, const QString &text, int lo, int hi);
// A value of a command's range; `outOfRangeHint` is added to the allowed range
// when the number is outside it.
int parseNumber(const QString &name, const QString &text, lv::ValueRange range,
                const QString &outOfRangeHint = QString());
// A dotted-decimal IPv4 address as a number (first octet highest).
quint32 parseIpv4(const QString &name, const QString &text);
