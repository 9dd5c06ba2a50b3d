#include "tools/ctl/transport.h"

#include "device/serialline.h"
#include "link/datagrams.h"
#include "link/udpbind.h"

#include <QSerialPort>
#include <QUdpSocket>

CtlTransport::CtlTransport(QObject *parent) : QObject(parent) {}

CtlTransport::~CtlTransport() = default;

QString CtlTransport::openUdp(quint16 localPort, bool orAnyFree)
{
    m_udp = new QUdpSocket(this);
    const lv::UdpBinding binding =
        lv::bindUdp(*m_udp, QHostAddress::AnyIPv4, localPort,
                    orAnyFree ? lv::WhenInUse::AnyFree : lv::WhenInUse::Fail);
    if (!binding.bound()) {
        switch (binding.error) {
        case QAbstractSocket::AddressInUseError:
            return QStringLiteral("local port %1 is in use (choose another with --local-port; "
                                  "0 = any free port)")
                .arg(localPort);
        case QAbstractSocket::SocketAccessError:
            return QStringLiteral("permission denied for local port %1 (ports below 1024 need "
                                  "privileges; --local-port 0 takes any free port)")
                .arg(localPort);
        default:
            return QStringLiteral("cannot open local port %1: %2")
                .arg(localPort)
                .arg(binding.errorString);
        }
    }
    connect(m_udp, &QUdpSocket::readyRead, this, &CtlTransport::readUdp);
    return {};
}

quint16 CtlTransport::localPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

QString CtlTransport::openSerial(const QString &path, qint32 baud)
{
    m_path = path;
    m_serial = new QSerialPort(path, this);
    const QString error = serialline::open(*m_serial, path, baud);
    if (!error.isEmpty())
        return error;
    connect(m_serial, &QSerialPort::readyRead, this, &CtlTransport::readSerial);
    connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
            emit failed(
                QStringLiteral("serial device %1: %2").arg(m_path, m_serial->errorString()));
    });
    return {};
}

QString CtlTransport::send(const QByteArray &frame, const QHostAddress &to, quint16 port)
{
    if (m_serial) {
        if (m_serial->write(frame) != frame.size())
            return QStringLiteral("serial device %1: %2").arg(m_path, m_serial->errorString());
        return {};
    }
    if (!m_udp)
        return QStringLiteral("no line open");
    if (m_udp->writeDatagram(frame, to, port) != frame.size())
        return QStringLiteral("cannot send to %1:%2: %3")
            .arg(to.toString())
            .arg(port)
            .arg(m_udp->errorString());
    return {};
}

QString CtlTransport::flush(int timeoutMs)
{
    if (!m_serial)
        return {};
    while (m_serial->bytesToWrite() > 0) {
        if (!m_serial->waitForBytesWritten(timeoutMs))
            return QStringLiteral("serial device %1: %2 bytes not written: %3")
                .arg(m_path)
                .arg(m_serial->bytesToWrite())
                .arg(m_serial->errorString());
    }
    return {};
}

void CtlTransport::readUdp()
{
    readAllDatagrams(m_udp, [this](const QByteArray &datagram, const QHostAddress &sender,
                                   quint16) { emit received(datagram, sender); });
}

void CtlTransport::readSerial()
{
    const QByteArray bytes = m_serial->readAll();
    if (!bytes.isEmpty())
        emit received(bytes, QHostAddress());
}
