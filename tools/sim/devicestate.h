#pragma once

#include "protocol/statuspayload.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The simulated device's state and what each received frame does to it. No
// transport here: the server hands in checked frames and sends the replies.
class DeviceState
{
public:
    static constexpr const char *DefaultName = "QUAD SPLIT";

    explicit DeviceState(const QString &name = QString::fromLatin1(DefaultName));

    enum class Reply { None, Status, Discovery };
    struct Outcome {
        Reply reply = Reply::None;
        bool accepted = false; // the frame was a command or request the device understood
        QString what;          // what it did, or why it was ignored
    };

    // Applies one checked frame. Anything the device does not understand, or
    // a value out of its range, leaves the state unchanged.
    Outcome apply(const QByteArray &frame);

    const StatusPayload &status() const { return m_status; }
    // The state after a reset: the name given at construction.
    StatusPayload factoryState() const;

    // Replies, with the interface byte of the transport they go out on.
    QByteArray statusFrame(uchar iface) const { return m_status.toFrame(iface); }
    QByteArray discoveryAnswer(uchar iface) const;

    // Settings the status report does not carry.
    int fontSize() const { return m_fontSize; }
    QByteArray ipSettings() const { return m_ipSettings; } // IP, mask, gateway: 12 bytes

private:
    using Result = std::optional<QString>; // what was done; nullopt with m_why set when ignored

    Outcome command(quint8 code, const uchar *body, int length);

    QString m_factoryName;
    StatusPayload m_status;
    std::array<std::optional<StatusPayload>, 2> m_presets;
    int m_fontSize = 0;
    QByteArray m_ipSettings;
};
