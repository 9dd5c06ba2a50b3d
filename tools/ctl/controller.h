#pragma once

#include "device/commands.h"
#include "link/deviceentry.h"
#include "link/senderreaders.h"
#include "protocol/frames.h"
#include "protocol/statuspayload.h"
#include "tools/ctl/transport.h"

#include <QHostAddress>
#include <QObject>
#include <optional>

class QEventLoop;

// Exit codes of the controller.
enum ExitCode {
    ExitDone = 0,
    ExitNoAnswer = 1,
    ExitBadArguments = 2,
    ExitMismatch = 3,
    ExitTransport = 4,
    ExitOutput = 5, // the results could not be written (stdout, the snapshot file)
};

struct CtlOptions {
    QHostAddress device;
    quint16 port = 7000;
    quint16 localPort = 7000;
    bool localPortChosen = false; // else another free port is taken when localPort is in use
    QString serialPath;           // empty: UDP
    qint32 baud = 9600;
    int timeoutMs = 2000;
    bool dryRun = false;
    bool verify = true; // read a setting back (off with --no-verify)
    QHostAddress broadcast{QHostAddress::Broadcast};
    int waitMs = 1000;
    bool json = false; // scan: one JSON object a line
};

// Runs one planned command against the device: sends its frames over its one
// line (a UDP socket or a serial port), reads the state back where asked, and
// returns the exit code. Messages for the operator go to stderr, results to
// stdout.
class Controller : public QObject
{
    Q_OBJECT

public:
    Controller(const CtlOptions &options, const Plan &plan, QObject *parent = nullptr);
    ~Controller() override;

    int run();

private:
    int dryRun();
    int scan();
    int settle(int code); // flushes the line; a failure there turns into ExitTransport
    std::optional<StatusPayload> readStatus();
    int check(const StatusPayload &state);
    int noAnswer();
    int fail(int code, const QString &message);

    void takeBytes(const QByteArray &bytes, const QHostAddress &from);
    void takeStatus(const QByteArray &frame);
    void takeAnswer(const QByteArray &frame, const QHostAddress &from);
    // The frames of this run go to the device over this interface.
    lv::FrameTarget target() const;
    void sendFrames(const QVector<QByteArray> &frames);
    void sendFrame(const QByteArray &frame);
    // Runs the event loop until `done` holds, a transport error occurs or `ms` pass.
    void waitUntil(int ms, const std::function<bool()> &done);

    CtlOptions m_options;
    Plan m_plan;
    CtlTransport m_transport;
    SenderReaders m_readers;
    QVector<DeviceEntry> m_devices; // discovery answers, one per device
    bool m_scanning = false;
    int m_framesSent = 0;
    QString m_error; // first transport failure
    std::optional<StatusPayload> m_status;
    QEventLoop *m_loop = nullptr;
};
