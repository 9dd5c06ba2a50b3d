#pragma once

#include "protocol/statuspayload.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The device's state and what each frame does to it: everything the status
// reply carries, plus what the device keeps but does not report (font size,
// network addresses, the two custom presets). A value type without any
// transport: the simulator serves one, a device connection predicts with
// one what the device will report, the controller checks its read-back
// against one.
class DeviceModel
{
public:
    static constexpr const char *DefaultName = "QUAD SPLIT";

    explicit DeviceModel(const QString &name = QString::fromLatin1(DefaultName));

    enum class Reply { None, Status, Discovery };
    struct Outcome {
        Reply reply = Reply::None;
        bool accepted = false; // the frame was a command or request the device understood
        QString what;          // what it did, or why it was ignored
    };

    // Applies one checked frame. Anything the device does not understand, or
    // a value out of its range, leaves the state unchanged.
    Outcome apply(const QByteArray &frame);
    // The state after `frame`, this one left as it is.
    DeviceModel after(const QByteArray &frame) const;

    const StatusPayload &status() const { return m_status; }
    // Takes what a device reported; what it does not report stays.
    void setStatus(const StatusPayload &status) { m_status = status; }
    // The state after a reset: the name given at construction.
    StatusPayload factoryState() const;

    // Replies, with the interface byte of the transport they go out on.
    QByteArray statusFrame(uchar iface) const { return m_status.toFrame(iface); }
    QByteArray discoveryAnswer(uchar iface) const;

    // Settings the status report does not carry.
    int fontSize() const { return m_fontSize; }
    QByteArray ipSettings() const { return m_ipSettings; } // IP, mask, gateway: 12 bytes
    // A custom preset (1 or 2) as saved; nullopt before the first save.
    const std::optional<StatusPayload> &preset(int number) const
    {
        return m_presets[size_t(number - 1)];
    }

    // Whether the status reply shows what command `code` does. Not so for
    // the network settings, the font size, saving and loading presets (the
    // loaded state is the device's to report) and the read-all itself.
    static bool reportsEffectOf(int code);

    // What the operator sees on the output. A master switch gates every
    // window: a window's UMD label (or audio meter) is shown when the master
    // switch and the window's own switch are both on. Windows 1-16.
    static bool umdShown(const StatusPayload &status, int window);
    static bool meterShown(const StatusPayload &status, int window);
    // What a route (command 0x34) sets: a window's input in multi-viewer
    // mode, an output's input in switcher mode.
    enum class RouteTarget { Window, Output };
    static RouteTarget routeTarget(const StatusPayload &status)
    {
        return status.switcherMode ? RouteTarget::Output : RouteTarget::Window;
    }

private:
    using Result = std::optional<QString>; // what was done; nullopt with m_why set when ignored

    Outcome command(quint8 code, const uchar *body, int length);

    QString m_factoryName;
    StatusPayload m_status;
    std::array<std::optional<StatusPayload>, 2> m_presets;
    int m_fontSize = 0;
    QByteArray m_ipSettings;
};
