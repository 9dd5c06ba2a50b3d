#pragma once
// The gateway's line to its one device: the protocol object over UDP or a
// serial line, the link monitor's heartbeat, and the frame pacer every frame
// goes through (the heartbeat's read-alls too). Keeps the device's state as
// its replies report it.

#include "protocol/frames.h"
#include "protocol/linkmonitor.h"
#include "protocol/statuspayload.h"
#include "tools/gateway/framepacer.h"
#include "tools/gateway/options.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

class LVX4420_workdata;
class QSerialPort;

class DeviceLink : public QObject
{
    Q_OBJECT

public:
    explicit DeviceLink(const GatewayOptions &options, QObject *parent = nullptr);
    ~DeviceLink() override;

    // Opens the line and starts reading the device; an empty string on
    // success, else what went wrong. `note` receives a line for the operator
    // when another local port than asked had to be taken.
    QString open(QString *note);
    // "127.0.0.1:7000 over UDP from local port N" or "serial /dev/ttyUSB0 at 9600 baud".
    QString description() const;

    lv::FrameTarget target() const;
    // Queues a frame for the device (paced); false when the queue is full.
    bool send(const QByteArray &frame, int holdMs = 0);
    int pendingFrames() const { return m_pacer.pending(); }
    // Whether the last reply reflects every frame sent for this command on
    // this window (see FramePacer::settled).
    bool settled(int code, int window) const;

    // None until the device first answers (or offline, after three misses),
    // then what the link monitor says.
    LinkMonitor::State state() const;
    const std::optional<StatusPayload> &status() const { return m_status; }

signals:
    // Every status reply.
    void replied(const StatusPayload &status);
    // The first reply, and every reply whose state differs from the last.
    void statusChanged(const StatusPayload &status);
    void stateChanged(LinkMonitor::State state);
    // A frame went out to the device (`code`: its command code).
    void frameSent(int code);
    // A frame could not be written, the serial line went away ...
    void fault(const QString &reason);

private:
    QString openUdp(QString *note);
    QString openSerial();
    void reopenSerial();
    void takeReply(const QByteArray &frame);
    void updateState();
    uchar interfaceByte() const { return m_options.isSerial() ? 0 : 1; }

    GatewayOptions m_options;
    std::unique_ptr<LVX4420_workdata> m_link;
    std::unique_ptr<LinkMonitor> m_monitor;
    QSerialPort *m_serial = nullptr;
    QTimer m_reopen;
    FramePacer m_pacer;
    std::optional<StatusPayload> m_status;
    bool m_answered = false;
    LinkMonitor::State m_state = LinkMonitor::State::None;
};
