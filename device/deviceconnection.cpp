#include "device/deviceconnection.h"

#include "device/serialline.h"
#include "link/frame.h"
#include "protocol/commandtable.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"

#include <QSerialPort>
#include <algorithm>

using namespace lv;

namespace
{

constexpr int SerialReopenMs = 2000;
// A command's read-back waits this long for more commands to follow it.
constexpr int ReadBackDelayMs = 30;

} // namespace

DeviceConnection::DeviceConnection(const LineOptions &options, QObject *parent)
    : QObject(parent), m_options(options),
      m_pacer([this](const QByteArray &frame) { transmitted(frame); })
{
    qRegisterMetaType<StatusPayload>();
    qRegisterMetaType<std::optional<StatusPayload>>();
    m_clock.start();
    m_reopen.setInterval(SerialReopenMs);
    connect(&m_pacer, &FramePacer::transmitted, this, &DeviceConnection::frameSent);
    connect(&m_reopen, &QTimer::timeout, this, &DeviceConnection::reopenSerial);
    m_readBack.setSingleShot(true);
    m_readBack.setInterval(ReadBackDelayMs);
    connect(&m_readBack, &QTimer::timeout, this, &DeviceConnection::readBack);
}

DeviceConnection::DeviceConnection(LVX4420_workdata *protocol, QObject *parent)
    : DeviceConnection(LineOptions{}, parent)
{
    m_link = protocol;
    attach();
    connect(m_link, &LVX4420_workdata::targetChanged, this, &DeviceConnection::forgetDevice);
}

DeviceConnection::~DeviceConnection()
{
    // An attached protocol object may outlive this connection: its
    // encoders' frames no longer come here.
    if (m_link && !m_ownedLink)
        m_link->setFrameSink({});
}

QString DeviceConnection::open(QString *note)
{
    m_interface = m_options.isSerial() ? 0 : 1;
    const QString error = m_options.isSerial() ? openSerial() : openUdp(note);
    if (!error.isEmpty())
        return error;

    m_link = m_ownedLink.get();
    m_link->setTarget(m_options.isSerial() ? QString() : m_options.device.toString(),
                      lv::DeviceAddress1, lv::DeviceAddress2);
    attach();
    m_monitor->watch(interfaceByte());
    m_link->sendReadAll(interfaceByte());
    return {};
}

void DeviceConnection::attach()
{
    // Every frame, the heartbeat's read-alls too, goes out through the pacer.
    m_link->setFrameSink([this](uchar, const QByteArray &frame) { takeEncoded(frame); });
    connect(m_link, &LVX4420_workdata::on_signals_Data, this, &DeviceConnection::takeReply);
    connect(m_link, &FourScren::sendFailed, this, &DeviceConnection::sendFailed);

    // On the serial line a frame goes out once the previous one has left the
    // port: the pacer keeps the newest values instead of a backlog in the
    // port's buffer. A line of the connection's own waits while it is
    // closed (it is opened again); an owner's closed port takes the frame
    // and reports that it could not be written.
    m_pacer.setReady([this] {
        const QSerialPort *port = m_link ? m_link->serialPort() : nullptr;
        if (m_interface != 0 || !port)
            return true;
        return port->isOpen() ? port->bytesToWrite() == 0 : m_serial == nullptr;
    });

    m_monitor = std::make_unique<LinkMonitor>(m_link);
    m_monitor->setHeartbeatInterval(m_options.heartbeatMs);
    connect(m_monitor.get(), &LinkMonitor::stateChanged, this, &DeviceConnection::updateState);
    // No heartbeat while a preset loads; read the loaded state once it is done.
    connect(&m_pacer, &FramePacer::holdStarted, this, [this] { m_monitor->setPaused(true); });
    connect(&m_pacer, &FramePacer::holdEnded, this, [this] {
        m_monitor->setPaused(false);
        m_link->sendReadAll(interfaceByte());
    });
}

void DeviceConnection::takeEncoded(const QByteArray &frame)
{
    if (frame.size() > CodeOffset && uchar(frame[CodeOffset]) == CmdReadAll) {
        m_pacer.enqueue(frame);
        return;
    }
    if (!send(frame))
        emit sendFailed(QStringLiteral("%1 frames wait for the device already; this one was "
                                       "dropped")
                            .arg(FramePacer::MaxPending));
}

void DeviceConnection::forgetDevice()
{
    // What waits was asked of the previous device; a load it was busy with
    // no longer holds the line.
    m_pacer.clear();
    m_readBack.stop();
    if (m_monitor)
        m_monitor->setPaused(false);
    m_wanted.clear();
    m_readAlls.clear();
    m_lastAnswered = 0;
    m_reported.reset();
    m_known.reset();
    m_answered = false;
    m_model = DeviceModel();
    updateState();
}

QString DeviceConnection::openUdp(QString *note)
{
    LinkEndpoints endpoints;
    endpoints.devicePort = m_options.devicePort;
    endpoints.localPort = m_options.localPort;
    // A port the operator chose is that port or an error; the default one
    // gives way to any free port when another program holds it.
    endpoints.localPortOrAnyFree = !m_options.localPortChosen;
    m_ownedLink = std::make_unique<LVX4420_workdata>(nullptr, endpoints);
    const quint16 bound = m_ownedLink->commandPort();
    if (bound == 0 && m_options.localPortChosen && m_options.localPort != 0)
        return QStringLiteral("cannot open local UDP port %1: %2 (choose another with "
                              "--local-port; 0 = any free port)")
            .arg(m_options.localPort)
            .arg(m_ownedLink->commandSocketError());
    if (bound == 0)
        return QStringLiteral("cannot open a local UDP port: %1")
            .arg(m_ownedLink->commandSocketError());
    if (m_options.localPort != 0 && bound != m_options.localPort)
        *note = QStringLiteral("local port %1 is in use; using port %2 (choose one with "
                               "--local-port)")
                    .arg(m_options.localPort)
                    .arg(bound);
    return {};
}

QString DeviceConnection::openSerial()
{
    // The UDP socket of the protocol object is not used: any free port.
    LinkEndpoints endpoints;
    endpoints.localPort = 0;
    m_ownedLink = std::make_unique<LVX4420_workdata>(nullptr, endpoints);
    m_serial = new QSerialPort(m_options.serialPath, this);
    const QString error = serialline::open(*m_serial, m_options.serialPath, m_options.baud);
    if (!error.isEmpty())
        return error;
    m_ownedLink->setSerialPort(m_serial);
    connect(m_serial, &QSerialPort::readyRead, this,
            [this] { m_link->receiveSerialBytes(m_serial->readAll()); });
    connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError || !m_serial->isOpen())
            return;
        // The adapter went away: the link goes offline by itself; the port
        // is tried again until it is back.
        emit sendFailed(QStringLiteral("serial %1: %2; trying to open it again every %3 s")
                            .arg(m_options.serialPath, m_serial->errorString())
                            .arg(SerialReopenMs / 1000));
        m_serial->close();
        m_reopen.start();
    });
    return {};
}

void DeviceConnection::reopenSerial()
{
    if (!serialline::open(*m_serial, m_options.serialPath, m_options.baud).isEmpty())
        return;
    m_reopen.stop();
    emit sendFailed(QStringLiteral("serial %1: open again").arg(m_options.serialPath));
    m_link->sendReadAll(interfaceByte());
}

QString DeviceConnection::description() const
{
    if (m_options.isSerial())
        return QStringLiteral("serial %1 at %2 baud").arg(m_options.serialPath).arg(m_options.baud);
    return QStringLiteral("%1:%2 over UDP from local port %3")
        .arg(m_options.device.toString())
        .arg(m_options.devicePort)
        .arg(m_link ? m_link->commandPort() : 0);
}

lv::FrameTarget DeviceConnection::target() const
{
    lv::FrameTarget t;
    t.iface = interfaceByte();
    return t;
}

quint64 DeviceConnection::track(const QVector<QByteArray> &frames)
{
    Tracked tracked;
    tracked.frames = frames;
    tracked.numbers.fill(0, frames.size());
    m_tracked.insert(++m_lastBatch, tracked);
    return m_lastBatch;
}

bool DeviceConnection::answered(quint64 batch) const
{
    const auto it = m_tracked.constFind(batch);
    if (!m_reported || it == m_tracked.cend() || it->numbers.contains(0))
        return false;
    return it->numbers.isEmpty() ||
           m_lastAnswered > *std::max_element(it->numbers.cbegin(), it->numbers.cend());
}

bool DeviceConnection::send(const QByteArray &frame)
{
    const int code = frame.size() > CodeOffset ? uchar(frame[CodeOffset]) : -1;
    const CommandSpec *row = commandSpec(code);
    if (m_pacer.pending() >= FramePacer::MaxPending)
        return false;
    // Wanted before it is queued: an idle line sends it at once, and the
    // send is noted on the want.
    if (row && (code == CmdLoadCustom || code == CmdLoadDefault)) {
        // The loaded state replaces whatever was asked before the load.
        m_wanted.clear();
    } else if (row && DeviceModel::reportsEffectOf(code)) {
        want(frame, *row);
    }
    const bool queued = m_pacer.enqueue(frame, row ? row->holdMs : 0);
    updateKnown();
    return queued;
}

void DeviceConnection::want(const QByteArray &frame, const CommandSpec &row)
{
    Want want;
    want.frame = frame;
    want.code = row.code();
    want.selector = commandSelector(row, frame.constData(), int(frame.size()));
    // Ordered commands are judged alone; the others with their merge group.
    want.group = row.ordered() ? 0x100 + want.code : row.mergeGroup;
    const auto same = [&](const Want &w) {
        return w.code == want.code && w.selector == want.selector;
    };
    // The newest value replaces an older one in its place, unless something
    // of its group was asked after it: then it goes to the end.
    int last = -1;
    for (int i = 0; i < int(m_wanted.size()); ++i) {
        if (m_wanted[i].group == want.group)
            last = i;
    }
    if (last >= 0 && same(m_wanted[last])) {
        m_wanted[last] = want;
        return;
    }
    m_wanted.erase(std::remove_if(m_wanted.begin(), m_wanted.end(), same), m_wanted.end());
    m_wanted.append(want);
}

QList<QByteArray> DeviceConnection::wanted() const
{
    QList<QByteArray> frames;
    for (const Want &w : m_wanted)
        frames.append(w.frame);
    return frames;
}

bool DeviceConnection::isWanted(int code, int selector) const
{
    for (const Want &w : m_wanted) {
        if (w.code == code && (w.selector == selector || w.selector == 0))
            return true;
    }
    return false;
}

void DeviceConnection::transmitted(const QByteArray &frame)
{
    m_link->transmit(interfaceByte(), frame);
    ++m_seq;
    const int code = frame.size() > CodeOffset ? uchar(frame[CodeOffset]) : -1;
    if (code == CmdReadAll) {
        dropLostReadAlls();
        m_readAlls.append({m_seq, m_clock.elapsed()});
        ++m_counts.readAllsSent;
    } else {
        for (Want &w : m_wanted) {
            if (w.frame == frame)
                w.sentSeq = m_seq;
        }
        // The first frame of each batch that is this one and has not left.
        for (Tracked &t : m_tracked) {
            for (int i = 0; i < t.frames.size(); ++i) {
                if (t.numbers[i] == 0 && t.frames[i] == frame) {
                    t.numbers[i] = m_seq;
                    break;
                }
            }
        }
        if (m_readBackOn && DeviceModel::reportsEffectOf(code))
            m_readBack.start();
    }
    emit frameTransmitted(frame, m_seq);
}

void DeviceConnection::readBack()
{
    // After a burst: the read-all goes out once nothing else waits (a
    // preset's loading time ends with a read of its own).
    if (m_pacer.pending() > 0) {
        m_readBack.start();
        return;
    }
    if (m_link && m_state != LinkMonitor::State::Offline)
        m_link->sendHeartbeatRead(interfaceByte());
}

void DeviceConnection::dropLostReadAlls()
{
    // A read-all that waited longer than twice the answer time was lost.
    const qint64 lostBefore =
        m_clock.elapsed() - 2 * (m_monitor ? m_monitor->answerTime() : LinkMonitor::LanAnswerMs);
    while (!m_readAlls.isEmpty() && m_readAlls.first().at < lostBefore) {
        m_readAlls.removeFirst();
        ++m_counts.readAllsMissed;
    }
}

void DeviceConnection::takeReply(const QByteArray &frame)
{
    std::optional<StatusPayload> status = StatusPayload::fromFrame(frame);
    if (!status)
        return;
    m_answered = true;

    // The read-all this reply answers: the oldest one still waiting.
    dropLostReadAlls();
    quint64 answered = 0;
    if (!m_readAlls.isEmpty()) {
        const ReadAll first = m_readAlls.takeFirst();
        answered = first.seq;
        emit readAllAnswered(m_clock.elapsed() - first.at);
    }
    m_lastAnswered = answered;

    status->raw.clear();
    m_reported = std::move(status);
    m_model.setStatus(*m_reported);
    reconcile(answered);
    updateKnown();
    // Online only once the state is there to show.
    updateState();
    emit replied(*m_reported);
}

void DeviceConnection::reconcile(quint64 answered)
{
    // Groups in the order of their first want.
    QList<int> groups;
    for (const Want &w : std::as_const(m_wanted)) {
        if (!groups.contains(w.group))
            groups.append(w.group);
    }
    for (const int group : std::as_const(groups)) {
        DeviceModel predicted = m_model;
        bool judged = true;
        for (const Want &w : std::as_const(m_wanted)) {
            if (w.group != group)
                continue;
            if (w.sentSeq == 0 || w.sentSeq > answered)
                judged = false; // not sent yet, or sent after this reply's read-all
            predicted.apply(w.frame);
        }
        if (!judged)
            continue;
        const bool shown = predicted.status() == *m_reported;
        QList<Want> kept;
        for (Want &w : m_wanted) {
            if (w.group != group) {
                kept.append(w);
                continue;
            }
            if (shown)
                continue;
            if (w.tries >= MaxTries) {
                ++m_counts.givenUp;
                DeviceModel scratch = m_model;
                emit failed(
                    scratch.apply(w.frame).what,
                    QStringLiteral("the device did not take it after %1 sends").arg(MaxTries));
                continue;
            }
            ++w.tries;
            ++m_counts.resends;
            w.sentSeq = 0;
            m_pacer.enqueue(w.frame);
            kept.append(w);
        }
        m_wanted = kept;
    }
}

void DeviceConnection::updateKnown()
{
    if (!m_reported)
        return;
    DeviceModel predicted = m_model;
    for (const Want &w : std::as_const(m_wanted))
        predicted.apply(w.frame);
    if (m_known && *m_known == predicted.status())
        return;
    const std::optional<StatusPayload> old = std::exchange(m_known, predicted.status());
    emit changed(old, *m_known);
}

void DeviceConnection::updateState()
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
    emit linkChanged(state);
}
