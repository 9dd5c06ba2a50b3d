#include "link/fourscren.h"

#include "link/datagrams.h"
#include "link/frame.h"
#include "link/logging.h"

#include <QDebug>
#include <QSerialPort>
#include <QUdpSocket>
#include <algorithm>

FourScren::FourScren(QObject *parent, const LinkEndpoints &endpoints)
    : QObject(parent), m_endpoints(endpoints), m_discoverySocket(new QUdpSocket(this))
{
    connect(m_discoverySocket, &QUdpSocket::readyRead, this, &FourScren::ReceiveDatagram);
}

FourScren::~FourScren() = default;

void FourScren::setSerialPort(QSerialPort *port)
{
    m_serialPort = port;
    if (port)
        connect(port, &QSerialPort::readyRead, this, &FourScren::ReceiveSerialData);
}

namespace
{
QByteArray discoveryFrame(uchar cInterface)
{
    uchar buf[lv::OutFrameCapacity] = {};
    const quint16 length = packDiscoveryFrame(buf, cInterface);
    const QByteArray frame(reinterpret_cast<const char *>(buf), length);
    qCDebug(lcFrames).noquote() << "SendBroadcastBuf" << lv::hexLine(frame);
    return frame;
}
} // namespace

void FourScren::sendDiscoveryTo(const QHostAddress &address)
{
    writeFrame(m_discoverySocket, m_serialPort, address, 1, discoveryFrame(1));
}

void FourScren::sendBroadcast(uchar cInterface)
{
    const QByteArray frame = discoveryFrame(cInterface);

    m_deviceCount = 0;
    m_devices.fill(DeviceEntry{});
    // Bytes still waiting from before belong to the earlier request; an
    // unfinished false header among them must not hold back the answers.
    m_rxReaders.clear();

    writeFrame(m_discoverySocket, m_serialPort, m_endpoints.broadcastAddress, cInterface, frame);
}

bool FourScren::writeFrame(QUdpSocket *socket, QSerialPort *serialPort, const QHostAddress &to,
                           uchar cInterface, const QByteArray &frame)
{
    QString reason;
    if (cInterface != 0) {
        // 0.0.0.0 (a device found over the serial line) would reach this
        // host, not a device.
        if (to.isNull() || to == QHostAddress(QHostAddress::AnyIPv4))
            reason = QStringLiteral("LAN: no device address to send to");
        else if (socket->writeDatagram(frame, to, m_endpoints.devicePort) != frame.size())
            reason = QStringLiteral("LAN %1: %2").arg(to.toString(), socket->errorString());
    } else if (!serialPort || !serialPort->isOpen()) {
        reason = QStringLiteral("serial line: the port is not open");
    } else if (serialPort->write(frame) != frame.size()) {
        reason =
            QStringLiteral("serial %1: %2").arg(serialPort->portName(), serialPort->errorString());
    }
    if (reason.isEmpty())
        return true;
    emit sendFailed(reason);
    return false;
}

void FourScren::collectFrames(const char *data, int count, const QHostAddress &sender,
                              quint16 senderPort)
{
    m_rxReaders.collect(sender, senderPort, data, count,
                        [this, sender](const QByteArray &frame) { storeDevice(frame, sender); });
}

void FourScren::storeDevice(const QByteArray &frame, const QHostAddress &sender)
{
    const std::optional<DeviceEntry> entry = readDiscoveryAnswer(frame, sender);
    if (!entry || m_deviceCount >= MaxDevices)
        return;
    for (int row = 0; row < m_deviceCount; ++row) {
        if (m_devices[size_t(row)].sameDevice(*entry))
            return; // the same device answering again keeps its one row
    }
    m_devices[size_t(m_deviceCount++)] = *entry;
    emit sigend_datapack();
}

void FourScren::ReceiveDatagram()
{
    readAllDatagrams(m_discoverySocket,
                     [this](const QByteArray &datagram, const QHostAddress &from, quint16 port) {
                         collectFrames(datagram.constData(), int(datagram.size()), from, port);
                     });
}

void FourScren::ReceiveSerialData()
{
    if (!m_serialPort)
        return;
    const QByteArray bytes = m_serialPort->readAll();
    if (bytes.isEmpty())
        return;
    collectFrames(bytes.constData(), int(bytes.size()), QHostAddress());
    emit sendSerialData(bytes);
}
