#include "tools/gateway/devicelink.h"

#include "link/frame.h"
#include "protocol/frames.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"

#include <QSerialPort>

namespace
{

constexpr int SerialReopenMs = 2000;

} // namespace

DeviceLink::DeviceLink(const GatewayOptions &options, QObject *parent)
    : QObject(parent), m_options(options),
      m_pacer([this](const QByteArray &frame) { m_link->transmit(interfaceByte(), frame); })
{
    m_reopen.setInterval(SerialReopenMs);
    connect(&m_pacer, &FramePacer::transmitted, this, &DeviceLink::frameSent);
    connect(&m_reopen, &QTimer::timeout, this, &DeviceLink::reopenSerial);
}

DeviceLink::~DeviceLink() = default;

QString DeviceLink::open(QString *note)
{
    const QString error = m_options.isSerial() ? openSerial() : openUdp(note);
    if (!error.isEmpty())
        return error;

    m_link->setTarget(m_options.isSerial() ? QString() : m_options.device.toString(),
                      lv::DeviceAddress1, lv::DeviceAddress2);
    // Every frame, the heartbeat's read-alls too, goes out through the pacer.
    m_link->setFrameSink([this](uchar, const QByteArray &frame) { m_pacer.enqueue(frame); });
    connect(m_link.get(), &LVX4420_workdata::on_signals_Data, this, &DeviceLink::takeReply);
    connect(m_link.get(), &FourScren::sendFailed, this, &DeviceLink::fault);

    m_monitor = std::make_unique<LinkMonitor>(m_link.get());
    m_monitor->setHeartbeatInterval(m_options.heartbeatMs);
    connect(m_monitor.get(), &LinkMonitor::stateChanged, this, &DeviceLink::updateState);
    // No heartbeat while a preset loads; read the loaded state once it is done.
    connect(&m_pacer, &FramePacer::holdStarted, this, [this] { m_monitor->setPaused(true); });
    connect(&m_pacer, &FramePacer::holdEnded, this, [this] {
        m_monitor->setPaused(false);
        m_link->sendReadAll(interfaceByte());
    });

    m_monitor->watch(interfaceByte());
    m_link->sendReadAll(interfaceByte());
    return {};
}

QString DeviceLink::openUdp(QString *note)
{
    LinkEndpoints endpoints;
    endpoints.devicePort = m_options.devicePort;
    endpoints.localPort = m_options.localPort;
    m_link = std::make_unique<LVX4420_workdata>(nullptr, endpoints);
    if (m_link->commandPort() != 0)
        return {};
    const QString reason = m_link->commandSocketError();
    if (m_options.localPort == 0)
        return QStringLiteral("cannot open a local UDP port: %1").arg(reason);
    if (m_options.localPortChosen)
        return QStringLiteral("cannot open local UDP port %1: %2 (choose another with "
                              "--local-port; 0 = any free port)")
            .arg(m_options.localPort)
            .arg(reason);
    endpoints.localPort = 0;
    m_link = std::make_unique<LVX4420_workdata>(nullptr, endpoints);
    if (m_link->commandPort() == 0)
        return QStringLiteral("cannot open a local UDP port: %1").arg(m_link->commandSocketError());
    *note = QStringLiteral("local port %1 is in use; using port %2 (choose one with --local-port)")
                .arg(m_options.localPort)
                .arg(m_link->commandPort());
    return {};
}

QString DeviceLink::openSerial()
{
    // The UDP socket of the protocol object is not used: any free port.
    LinkEndpoints endpoints;
    endpoints.localPort = 0;
    m_link = std::make_unique<LVX4420_workdata>(nullptr, endpoints);
    m_serial = new QSerialPort(m_options.serialPath, this);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        switch (m_serial->error()) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral("no such serial device: %1").arg(m_options.serialPath);
        case QSerialPort::PermissionError:
            return QStringLiteral("permission denied for %1, or another program has it open: "
                                  "the user must be in the group that owns the device, usually "
                                  "dialout")
                .arg(m_options.serialPath);
        default:
            return QStringLiteral("cannot open %1: %2")
                .arg(m_options.serialPath, m_serial->errorString());
        }
    }
    if (!m_serial->setBaudRate(m_options.baud) || !m_serial->setDataBits(QSerialPort::Data8) ||
        !m_serial->setParity(QSerialPort::NoParity) ||
        !m_serial->setStopBits(QSerialPort::OneStop) ||
        !m_serial->setFlowControl(QSerialPort::NoFlowControl))
        return QStringLiteral("cannot set %1 to %2 baud 8N1: %3")
            .arg(m_options.serialPath)
            .arg(m_options.baud)
            .arg(m_serial->errorString());
    m_serial->clear(QSerialPort::Input);
    m_link->setSerialPort(m_serial);
    connect(m_serial, &QSerialPort::readyRead, this,
            [this] { m_link->receiveSerialBytes(m_serial->readAll()); });
    connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError || !m_serial->isOpen())
            return;
        // The adapter went away: the link goes offline by itself; the port
        // is tried again until it is back.
        emit fault(QStringLiteral("serial %1: %2; trying to open it again every %3 s")
                       .arg(m_options.serialPath, m_serial->errorString())
                       .arg(SerialReopenMs / 1000));
        m_serial->close();
        m_reopen.start();
    });
    // A frame goes out once the previous one has left: the pacer keeps the
    // newest values instead of a backlog in the port's buffer.
    m_pacer.setReady([this] { return m_serial->isOpen() && m_serial->bytesToWrite() == 0; });
    return {};
}

void DeviceLink::reopenSerial()
{
    if (!m_serial->open(QIODevice::ReadWrite))
        return;
    m_serial->setBaudRate(m_options.baud);
    m_serial->clear(QSerialPort::Input);
    m_reopen.stop();
    emit fault(QStringLiteral("serial %1: open again").arg(m_options.serialPath));
    m_link->sendReadAll(interfaceByte());
}

QString DeviceLink::description() const
{
    if (m_options.isSerial())
        return QStringLiteral("serial %1 at %2 baud").arg(m_options.serialPath).arg(m_options.baud);
    return QStringLiteral("%1:%2 over UDP from local port %3")
        .arg(m_options.device.toString())
        .arg(m_options.devicePort)
        .arg(m_link ? m_link->commandPort() : 0);
}

lv::FrameTarget DeviceLink::target() const
{
    lv::FrameTarget t;
    t.iface = interfaceByte();
    return t;
}

bool DeviceLink::send(const QByteArray &frame, int holdMs)
{
    return m_pacer.enqueue(frame, holdMs);
}

bool DeviceLink::settled(int code, int window) const
{
    // A reply that arrives more than an answer time after a frame was sent
    // answers a read-all sent after it.
    const int settleMs = m_monitor ? m_monitor->answerTime() : LinkMonitor::LanAnswerMs;
    return m_pacer.settled(code, window, settleMs);
}

LinkMonitor::State DeviceLink::state() const
{
    return m_state;
}

void DeviceLink::takeReply(const QByteArray &frame)
{
    const std::optional<StatusPayload> status = StatusPayload::fromFrame(frame);
    if (!status)
        return;
    m_answered = true;
    updateState();
    const bool changed = !m_status || *m_status != *status;
    m_status = status;
    emit replied(*status);
    if (changed)
        emit statusChanged(*status);
}

void DeviceLink::updateState()
{
    // The monitor starts out online (a device the panel lists has just
    // answered); this device has not until its first reply.
    const LinkMonitor::State monitored = m_monitor->state();
    const LinkMonitor::State state = m_answered || monitored == LinkMonitor::State::Offline
                                         ? monitored
                                         : LinkMonitor::State::None;
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
