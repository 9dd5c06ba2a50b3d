#include "support/fakedevice.h"

#include "link/frame.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace
{
constexpr uchar NetworkInterface = 1;
} // namespace

FakeDevice::FakeDevice(const QString &name, QObject *parent) : QObject(parent), m_state(name)
{
    m_server.listen(QHostAddress::LocalHost, 0, nullptr);
    connect(&m_server, &SimServer::datagramReceived, this, &FakeDevice::record);
}

FakeDevice::~FakeDevice() = default;

bool FakeDevice::isListening() const
{
    return m_server.port() != 0;
}

quint16 FakeDevice::port() const
{
    return m_server.port();
}

LinkEndpoints FakeDevice::endpoints() const
{
    LinkEndpoints e;
    e.broadcastAddress = QHostAddress::LocalHost;
    e.devicePort = port();
    e.localPort = 0;
    return e;
}

QList<int> FakeDevice::codes() const
{
    QList<int> out;
    for (const QByteArray &frame : m_frames)
        out << (frame.size() > lv::CodeOffset ? int(uchar(frame.at(lv::CodeOffset))) : -1);
    return out;
}

QList<QByteArray> FakeDevice::framesWithCode(int code) const
{
    QList<QByteArray> out;
    for (const QByteArray &frame : m_frames) {
        if (frame.size() > lv::CodeOffset && uchar(frame.at(lv::CodeOffset)) == code)
            out << frame;
    }
    return out;
}

bool FakeDevice::waitForFrames(int count, int timeoutMs)
{
    QSignalSpy spy(this, &FakeDevice::frameReceived);
    QElapsedTimer elapsed;
    elapsed.start();
    while (m_frames.size() < count && elapsed.elapsed() < timeoutMs)
        spy.wait(int(qMax<qint64>(1, timeoutMs - elapsed.elapsed())));
    return m_frames.size() >= count;
}

bool FakeDevice::sendToLastSender(const QByteArray &bytes)
{
    if (m_lastPort == 0)
        return false;
    return sendTo(bytes, m_lastAddress, m_lastPort);
}

bool FakeDevice::sendTo(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    return m_server.sendDatagram(bytes, address, port);
}

bool FakeDevice::sendStatus()
{
    if (m_commandPort == 0)
        return false;
    return sendTo(m_state.statusFrame(NetworkInterface), QHostAddress::LocalHost, m_commandPort);
}

void FakeDevice::record(const QByteArray &frame, const QHostAddress &sender, quint16 senderPort)
{
    m_lastAddress = sender;
    m_lastPort = senderPort;
    const bool discovery =
        frame.size() > lv::CodeOffset && uchar(frame.at(lv::CodeOffset)) == lv::DiscoveryCode;
    (discovery ? m_discoveryPort : m_commandPort) = m_lastPort;
    m_frames << frame;
    emit frameReceived(frame);
}
