#pragma once

#include "link/framereader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

class DeviceModel;
class QSocketNotifier;
class QTimer;
class QUdpSocket;

// Serves a DeviceModel over UDP and, optionally, over a pseudo-terminal.
// Every frame received is applied to the state; read-all and discovery
// requests are answered to the sender (over the pty: on the same line).
class SimServer : public QObject
{
    Q_OBJECT

public:
    explicit SimServer(DeviceModel &state, QObject *parent = nullptr);
    ~SimServer() override;

    // One line per frame received and what it did, written to `log` when set.
    void setLog(std::function<void(const QString &line)> log) { m_log = std::move(log); }

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

    // Whether datagrams are applied to the state and answered (on by
    // default). Off, they are only reported by datagramReceived: a device
    // that has stopped answering.
    void setServingUdp(bool serving) { m_servingUdp = serving; }
    // Sends `bytes` as one datagram from the server's UDP port.
    bool sendDatagram(const QByteArray &bytes, const QHostAddress &address, quint16 port);

    // Opens a pseudo-terminal pair and serves its master side. The slave path
    // is what a serial client opens.
    bool openSerial(QString *slavePath, QString *error);

    // Bytes of replies waiting for room on the serial line. A reply that would
    // take the backlog beyond SerialBacklogLimit is dropped whole. When the
    // line takes nothing for SerialStallMs, nobody reads it: the waiting
    // replies are dropped (a reply already begun is finished), so that the
    // next client does not get a flood of old ones.
    static constexpr int SerialBacklogLimit = 256 * 1024;
    static constexpr int SerialStallMs = 2000;
    int serialBacklog() const { return int(m_serialOut.size()) - m_serialOutSent; }

signals:
    // Every datagram received on UDP, once it has been served.
    void datagramReceived(const QByteArray &bytes, const QHostAddress &sender, quint16 senderPort);

private:
    void readDatagrams();
    void serveDatagram(const QByteArray &bytes, const QHostAddress &sender, quint16 senderPort);
    void readSerial();
    void closeSerial();
    // Queues one reply for the line and writes what the line takes now.
    void writeSerial(const QByteArray &bytes);
    void flushSerial();
    void serialStalled();
    // Applies one frame; returns the reply to send, if any.
    QByteArray handle(const QByteArray &frame, uchar iface, const QString &from);
    void log(const QString &line);

    DeviceModel &m_state;
    std::function<void(const QString &)> m_log;
    QUdpSocket *m_udp = nullptr;
    bool m_servingUdp = true;
    int m_master = -1;
    int m_slave = -1; // kept open so the master never sees a hang-up between clients
    QSocketNotifier *m_serialNotifier = nullptr;
    QSocketNotifier *m_serialWriteNotifier = nullptr; // on while replies wait for room
    // Replies the line could not take yet: whole frames from the start, the
    // one at m_serialOutHead perhaps partly written (up to m_serialOutSent).
    QByteArray m_serialOut;
    int m_serialOutHead = 0;
    int m_serialOutSent = 0;
    QTimer *m_serialStallTimer = nullptr;
    FrameReader m_serialReader;
    QElapsedTimer m_lastSerialBytes; // a pause on the line drops a half frame left behind
};
