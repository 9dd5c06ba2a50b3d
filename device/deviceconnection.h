#pragma once
// The line to one device and what is known of it: the protocol object over
// UDP or a serial line, the link monitor's heartbeat, the frame pacer every
// frame goes through, and three states.
//
//   reported()  the device's last status reply;
//   wanted()    what the programs above asked for and no reply has shown yet
//               (per window and attribute, the newest value);
//   known()     reported() with wanted() applied through the device model:
//               what a window or an API shows between replies.
//
// After each reply, every wanted attribute whose frames all left before the
// read-all this reply answers is compared with the reply: shown, it is no
// longer wanted; not shown (the frame was lost, the device was restarted or
// reloaded meanwhile), it is sent again, at most MaxTries times, then given
// up with failed(). A reply to a read-all that left before a command went
// out never judges that command. The device is read back shortly after the
// last command of a burst has left, not only at the next heartbeat.

#include "device/devicemodel.h"
#include "device/framepacer.h"
#include "protocol/frames.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

class QSerialPort;
namespace lv
{
struct CommandSpec;
}

// Where the device is: over UDP at an address, or on a serial line.
struct LineOptions {
    QHostAddress device;
    quint16 devicePort = 7000;
    QString serialPath;
    qint32 baud = 9600;
    quint16 localPort = 7000;
    bool localPortChosen = false; // else a free port is taken when 7000 is in use
    int heartbeatMs = -1;         // -1: the medium's default; 0: off

    bool isSerial() const { return !serialPath.isEmpty(); }
};

class DeviceConnection : public QObject
{
    Q_OBJECT

public:
    // Sends of one attribute before it is given up.
    static constexpr int MaxTries = 3;

    explicit DeviceConnection(const LineOptions &options, QObject *parent = nullptr);
    // Drives a protocol object that its owner has set up and keeps pointing
    // (a window that chooses the device and the medium itself): every frame
    // its encoders build goes through this connection, and a new target
    // starts the device's states afresh. open() is not called; the owner
    // starts the link monitor with watch() once a device is chosen.
    explicit DeviceConnection(LVX4420_workdata *protocol, QObject *parent = nullptr);
    ~DeviceConnection() override;

    // Opens the line and starts reading the device; an empty string on
    // success, else what went wrong. `note` receives a line for the operator
    // when another local port than asked had to be taken.
    QString open(QString *note);
    // "127.0.0.1:7000 over UDP from local port N" or "serial /dev/ttyUSB0 at 9600 baud".
    QString description() const;

    lv::FrameTarget target() const;
    // Queues a command frame (paced; a preset load holds the line for its
    // loading time). A command that sets reported state stays wanted until a
    // reply shows it. False when the queue is full: the frame is dropped.
    bool send(const QByteArray &frame);
    int pendingFrames() const { return m_pacer.pending(); }

    // None until the device first answers (or offline, after three misses),
    // then what the link monitor says.
    LinkMonitor::State state() const { return m_state; }
    const std::optional<StatusPayload> &reported() const { return m_reported; }
    const std::optional<StatusPayload> &known() const { return m_known; }
    // The frames asked for and not yet shown by a reply, oldest first.
    QList<QByteArray> wanted() const;
    // Whether a value for command `code` on `selector` (a window; 0 = all or
    // device-wide) is still wanted, for that window or for all.
    bool isWanted(int code, int selector) const;

    LVX4420_workdata *protocol() const { return m_link; }
    LinkMonitor *linkMonitor() const { return m_monitor.get(); }
    // The medium frames leave by: 1 = LAN, 0 = the serial line (an attached
    // protocol object's owner says when it changes).
    void setInterface(uchar iface) { m_interface = iface; }
    // Whether the device is read shortly after a burst of commands (on by
    // default; a window that reads only on the operator's demand and with
    // its heartbeat turns it off).
    void setReadBack(bool on) { m_readBackOn = on; }
    // Another device, or this one replaced: nothing of what was known of it,
    // asked of it or waits for it is kept. A new target of the protocol
    // object does this by itself.
    void forgetDevice();
    // The number of the read-all the last reply answered (frames are numbered
    // as they leave, from 1); 0 when it answered none known. A frame numbered
    // below it is reflected in that reply.
    quint64 lastAnswered() const { return m_lastAnswered; }
    // Follows frames about to be sent as they leave, for a program that waits
    // for their outcome (an API command, a router salvo); returns the
    // batch's number. answered() tells whether the last reply answers a
    // read-all that left after every one of them, so that it can judge them;
    // untrack() forgets the batch.
    quint64 track(const QVector<QByteArray> &frames);
    bool answered(quint64 batch) const;
    void untrack(quint64 batch) { m_tracked.remove(batch); }

    // What the connection has done since it opened, for a service's metrics.
    struct Counts {
        quint64 readAllsSent = 0;
        quint64 readAllsMissed = 0; // not answered within twice the answer time
        quint64 resends = 0;        // wanted values sent again
        quint64 givenUp = 0;        // wanted values given up after MaxTries
    };
    const Counts &counts() const { return m_counts; }

signals:
    // Every status reply, after wanted() was compared with it.
    void replied(const StatusPayload &reported);
    // known() changed (a reply, or a new wanted value); `old` is empty
    // before the first reply.
    void changed(const std::optional<StatusPayload> &old, const StatusPayload &now);
    void linkChanged(LinkMonitor::State state);
    // A frame went out to the device (`code`: its command code).
    void frameSent(int code);
    // The same, with the frame and its number (see lastAnswered).
    void frameTransmitted(const QByteArray &frame, quint64 number);
    // A frame could not be written, the serial line went away ...
    void sendFailed(const QString &reason);
    // An attribute the device did not take after MaxTries sends.
    void failed(const QString &attribute, const QString &reason);
    // A read-all was answered `ms` after it left.
    void readAllAnswered(qint64 ms);

private:
    struct Want {
        QByteArray frame;
        int code = 0;
        int selector = 0;
        int group = 0;       // wants judged together (a master switch and its windows)
        quint64 sentSeq = 0; // number of the transmission that sent it; 0: not yet
        int tries = 1;
    };
    struct Tracked {
        QVector<QByteArray> frames;
        QVector<quint64> numbers; // as each frame left; 0 until then
    };
    struct ReadAll {
        quint64 seq;
        qint64 at;
    };

    void attach();
    // A frame from the protocol object's encoders.
    void takeEncoded(const QByteArray &frame);
    QString openUdp(QString *note);
    QString openSerial();
    void reopenSerial();
    void want(const QByteArray &frame, const lv::CommandSpec &row);
    void transmitted(const QByteArray &frame);
    void dropLostReadAlls();
    void takeReply(const QByteArray &frame);
    void reconcile(quint64 answered);
    void updateKnown();
    void readBack();
    void updateState();
    uchar interfaceByte() const { return m_interface; }

    LineOptions m_options;
    std::unique_ptr<LVX4420_workdata> m_ownedLink;
    QPointer<LVX4420_workdata> m_link; // owned above, or attached
    uchar m_interface = 1;
    bool m_readBackOn = true;
    std::unique_ptr<LinkMonitor> m_monitor;
    QSerialPort *m_serial = nullptr;
    QTimer m_reopen;
    QTimer m_readBack; // reads the device soon after a command, not a heartbeat later
    FramePacer m_pacer;
    QElapsedTimer m_clock;
    quint64 m_seq = 0;
    quint64 m_lastAnswered = 0;
    QList<ReadAll> m_readAlls; // sent and not answered, oldest first
    QList<Want> m_wanted;
    QHash<quint64, Tracked> m_tracked;
    quint64 m_lastBatch = 0;
    DeviceModel m_model; // reported() and what the device keeps unreported
    std::optional<StatusPayload> m_reported;
    std::optional<StatusPayload> m_known;
    bool m_answered = false;
    LinkMonitor::State m_state = LinkMonitor::State::None;
    Counts m_counts;
};

Q_DECLARE_METATYPE(StatusPayload)
Q_DECLARE_METATYPE(std::optional<StatusPayload>)
