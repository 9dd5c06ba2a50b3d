#pragma once
// The options the four programs share (panel, simulator, controller,
// gateway), read alike by all of them: a number is decimal digits only (no
// sign, no blanks) within the option's range, and a refusal is one line
// "NAME: 'TEXT' is not a number (allowed: LO-HI)" or "... is out of range
// (allowed: LO-HI)".

#include <QHostAddress>
#include <QString>

// The shared numeric options.
enum class NumberOption {
    DevicePort,  // the device's UDP port (--port, the panel's --device-port)
    LocalPort,   // the local command port (--local-port); 0: any free port
    ListenPort,  // a port a program serves on (the simulator's --port, HOST:PORT); 0: any
    HeartbeatMs, // --heartbeat-ms; 0 turns the heartbeat off
    Baud,        // --baud
};

struct NumberOptionRange {
    NumberOption option;
    int lo;
    int hi;
};

// The range of `option`.
NumberOptionRange numberOptionRange(NumberOption option);

// Reads `text` given for the option called `name` ("--local-port").
// Throws ArgumentError.
int readNumberOption(NumberOption option, const QString &name, const QString &text);
// The same for a program that does not use exceptions: false with the line
// in `error`.
bool readNumberOption(NumberOption option, const QString &name, const QString &text, int &value,
                      QString &error);

// The serial device's path (--serial): any text but an empty one. Throws
// ArgumentError.
QString readSerialPath(const QString &name, const QString &text);

// One device's address (--device): dotted decimal, neither broadcast nor
// multicast nor 0.0.0.0, which would reach every device or none. Throws
// ArgumentError.
QHostAddress readDeviceAddress(const QString &name, const QString &text);
