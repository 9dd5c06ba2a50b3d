#pragma once
// A device on 127.0.0.1 for panel tests: the simulator's server on a free
// port, which applies every frame and answers discovery and read-all requests
// like the device, and a record of every datagram the panel sends. The panel
// is pointed at it with endpoints(); tests change the state, push replies and
// inspect the frames.

#include "device/devicemodel.h"
#include "link/endpoints.h"
#include "tools/sim/simserver.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class FakeDevice : public QObject
{
    Q_OBJECT

public:
    explicit FakeDevice(const QString &name = QString::fromLatin1(DeviceModel::DefaultName),
                        QObject *parent = nullptr);
    ~FakeDevice() override;

    bool isListening() const;
    quint16 port() const;
    // Discovery to 127.0.0.1, commands to this device's port, a free local port.
    LinkEndpoints endpoints() const;

    // Whether received frames change the state and get their answers
    // (discovery answer, status reply). On by default.
    void setAnswering(bool answering) { m_server.setServingUdp(answering); }

    DeviceModel &state() { return m_state; }

    // Every frame received, in order, with the panel's address and port.
    const QList<QByteArray> &frames() const { return m_frames; }
    // Command codes (frame byte 16) of the frames received.
    QList<int> codes() const;
    // Frames of one command code.
    QList<QByteArray> framesWithCode(int code) const;
    void clearFrames() { m_frames.clear(); }
    // Waits until at least `count` frames in all have arrived.
    bool waitForFrames(int count, int timeoutMs = 2000);

    // Sends bytes to whoever sent the last frame (the panel's command or
    // discovery socket); false when nobody has sent yet.
    bool sendToLastSender(const QByteArray &bytes);
    // Sends bytes to an explicit address and port.
    bool sendTo(const QByteArray &bytes, const QHostAddress &address, quint16 port);
    // The current state as a read-all reply, sent to the last command sender.
    bool sendStatus();

    QHostAddress lastSenderAddress() const { return m_lastAddress; }
    quint16 lastSenderPort() const { return m_lastPort; }
    // The last sender of a non-discovery frame: the panel's command socket.
    quint16 commandPort() const { return m_commandPort; }
    // The last sender of a discovery request: the panel's discovery socket.
    quint16 discoveryPort() const { return m_discoveryPort; }

signals:
    void frameReceived(const QByteArray &frame);

private:
    void record(const QByteArray &frame, const QHostAddress &sender, quint16 senderPort);

    DeviceModel m_state;
    SimServer m_server{m_state};
    QList<QByteArray> m_frames;
    QHostAddress m_lastAddress;
    quint16 m_lastPort = 0;
    quint16 m_commandPort = 0;
    quint16 m_discoveryPort = 0;
};
