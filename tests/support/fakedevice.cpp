#include "support/fakedevice.h"

#include "link/frame.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

namespace
{
constexpr uchar NetworkInterface = 1;
} // namespace

FakeDevice::FakeDevice(const QString &name, QObject *parent)
    : QObject(parent), m_state(name), m_socket(new QUdpSocket(this))
{
    m_socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    connect(m_socket, &QUdpSocket::readyRead, this, &FakeDevice::readDatagrams);
}

FakeDevice::~FakeDevice() = default;

bool FakeDevice::isListening() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 FakeDevice::port() const
{
    return m_socket->localPort();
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
    return m_socket->writeDatagram(bytes, address, port) == bytes.size();
}

bool FakeDevice::sendStatus()
{
    if (m_commandPort == 0)
        return false;
    return sendTo(m_state.statusFrame(NetworkInterface), QHostAddress::LocalHost, m_commandPort);
}

void FakeDevice::readDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        const QByteArray frame = datagram.data();
        m_lastAddress = datagram.senderAddress();
        m_lastPort = quint16(datagram.senderPort());
        const bool discovery =
            frame.size() > lv::CodeOffset && uchar(frame.at(lv::CodeOffset)) == lv::DiscoveryCode;
        (discovery ? m_discoveryPort : m_commandPort) = m_lastPort;
        m_frames << frame;
        if (m_answering && lv::isValidFrame(frame)) {
            const DeviceModel::Outcome outcome = m_state.apply(frame);
            if (outcome.reply == DeviceModel::Reply::Discovery)
                sendToLastSender(m_state.discoveryAnswer(NetworkInterface));
            else if (outcome.reply == DeviceModel::Reply::Status)
                sendToLastSender(m_state.statusFrame(NetworkInterface));
        }
        emit frameReceived(frame);
    }
}
