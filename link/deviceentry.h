#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <optional>

// One discovered device.
struct DeviceEntry {
    quint32 ip = 0;      // sender's IPv4 address; 0 for an answer over the serial port
    quint8 address1 = 0; // frame byte 4 of the answer
    quint8 address2 = 0; // frame byte 5 of the answer
    static constexpr int NameSize = 22;
    char name[NameSize] = {}; // name bytes, not terminated
    qint32 nameLast = -1;     // index of the last name byte; -1 for no name

    QByteArray nameBytes() const { return QByteArray(name, nameLast + 1); }
    bool sameDevice(const DeviceEntry &other) const;
};

// The device a discovery answer names, or nothing when `frame` is not one: a
// checked frame from a device address (0xA1 0xFF), shorter than a status
// report, whose text (from byte 18) holds the name, a '-', and free text with
// one more '-'. `sender` is null for an answer over the serial line.
std::optional<DeviceEntry> readDiscoveryAnswer(const QByteArray &frame, const QHostAddress &sender);
