#include "tools/sim/simserver.h"

#include "device/devicemodel.h"
#include "link/datagrams.h"
#include "link/frame.h"
#include "link/udpbind.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// The line for each frame handled; QT_LOGGING_RULES="lv.sim.frames.debug=false"
// leaves only the simulator's other lines.
Q_LOGGING_CATEGORY(lcSimFrames, "lv.sim.frames")

namespace
{
constexpr uchar NetworkInterface = 1;
constexpr uchar SerialInterface = 0;
// Bytes of one frame follow each other closely; after a longer pause, what
// is still waiting is the rest of an earlier client and must not hold up the
// next one's frames.
constexpr qint64 SerialIdleResetMs = 500;
} // namespace

SimServer::SimServer(DeviceModel &state, QObject *parent)
    : QObject(parent), m_state(state), m_udp(new QUdpSocket(this)),
      m_serialStallTimer(new QTimer(this))
{
    connect(m_udp, &QUdpSocket::readyRead, this, &SimServer::readDatagrams);
    m_serialStallTimer->setSingleShot(true);
    m_serialStallTimer->setInterval(SerialStallMs);
    connect(m_serialStallTimer, &QTimer::timeout, this, &SimServer::serialStalled);
}

SimServer::~SimServer()
{
    closeSerial();
}

bool SimServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    const lv::UdpBinding binding = lv::bindUdp(*m_udp, address, port);
    if (binding.bound())
        return true;
    if (error)
        *error = binding.errorString;
    return false;
}

quint16 SimServer::port() const
{
    return m_udp->localPort();
}

bool SimServer::openSerial(QString *slavePath, QString *error)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Raw line: no echo, no line editing, no newline translation; the frames
    // are binary.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    m_slave = slave;
    m_serialNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(m_serialNotifier, &QSocketNotifier::activated, this, &SimServer::readSerial);
    m_serialWriteNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    m_serialWriteNotifier->setEnabled(false);
    connect(m_serialWriteNotifier, &QSocketNotifier::activated, this, &SimServer::flushSerial);
    if (slavePath)
        *slavePath = QString::fromLocal8Bit(name);
    return true;
}

void SimServer::closeSerial()
{
    delete m_serialNotifier;
    m_serialNotifier = nullptr;
    delete m_serialWriteNotifier;
    m_serialWriteNotifier = nullptr;
    m_serialOut.clear();
    m_serialOutHead = m_serialOutSent = 0;
    m_serialStallTimer->stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void SimServer::readDatagrams()
{
    readAllDatagrams(
        m_udp, [this](const QByteArray &bytes, const QHostAddress &sender, quint16 senderPort) {
            if (m_servingUdp)
                serveDatagram(bytes, sender, senderPort);
            emit datagramReceived(bytes, sender, senderPort);
        });
}

void SimServer::serveDatagram(const QByteArray &bytes, const QHostAddress &sender,
                              quint16 senderPort)
{
    const QString from = QStringLiteral("udp %1:%2")
                             .arg(QHostAddress(sender.toIPv4Address()).toString())
                             .arg(senderPort);
    // Each datagram is read on its own: pieces of different senders never
    // join into one frame.
    FrameReader reader;
    bool any = false;
    int framed = 0;
    reader.collect(bytes.constData(), int(bytes.size()), [&](const QByteArray &frame) {
        any = true;
        framed += int(frame.size());
        const QByteArray reply = handle(frame, NetworkInterface, from);
        if (!reply.isEmpty())
            m_udp->writeDatagram(reply, sender, senderPort);
    });
    // Whatever is not part of a frame, an unfinished one included, goes
    // with the datagram.
    if (!any || framed < bytes.size())
        log(QStringLiteral("%1 %2 bytes without a frame: ignored")
                .arg(from)
                .arg(bytes.size() - framed));
}

bool SimServer::sendDatagram(const QByteArray &bytes, const QHostAddress &address, quint16 port)
{
    return m_udp->writeDatagram(bytes, address, port) == bytes.size();
}

void SimServer::readSerial()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            if (m_lastSerialBytes.isValid() && m_lastSerialBytes.elapsed() > SerialIdleResetMs &&
                m_serialReader.pending() > 0) {
                log(QStringLiteral("serial: %1 bytes of an unfinished frame dropped")
                        .arg(m_serialReader.pending()));
                m_serialReader.clear();
            }
            m_lastSerialBytes.start();
            const int before = m_serialReader.pending();
            int framed = 0;
            m_serialReader.collect(buf, int(n), [this, &framed](const QByteArray &frame) {
                framed += int(frame.size());
                const QByteArray reply = handle(frame, SerialInterface, QStringLiteral("serial"));
                if (!reply.isEmpty())
                    writeSerial(reply);
            });
            // Bytes the reader neither delivered nor keeps for later were no
            // frame (noise, a bad checksum or trailer): say so, as for UDP.
            const int dropped = before + int(n) - framed - m_serialReader.pending();
            if (dropped > 0)
                log(QStringLiteral("serial %1 bytes without a frame: ignored").arg(dropped));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or a lasting error: stop serving the line rather than
        // spin on a notifier that keeps firing.
        log(QStringLiteral("serial: %1; line closed")
                .arg(n == 0 ? QStringLiteral("end of file")
                            : QString::fromLocal8Bit(std::strerror(errno))));
        closeSerial();
        return;
    }
}

void SimServer::writeSerial(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    // A client that sends faster than it reads fills the line; its replies
    // wait here and go out whole, in order, as the line takes them. Beyond
    // the limit a reply is dropped whole, never cut.
    if (serialBacklog() + bytes.size() > SerialBacklogLimit) {
        log(QStringLiteral("serial: line full (%1 bytes waiting); reply of %2 bytes dropped")
                .arg(serialBacklog())
                .arg(bytes.size()));
        return;
    }
    m_serialOut += bytes;
    flushSerial();
}

namespace
{
// Length of the reply frame starting at `offset` (our own frames: the length
// field holds).
int frameLengthAt(const QByteArray &bytes, int offset)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
    return b[2] + 256 * b[3];
}
} // namespace

void SimServer::flushSerial()
{
    bool progress = false;
    while (m_serialOutSent < m_serialOut.size() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_serialOut.constData() + m_serialOutSent,
                                  size_t(m_serialOut.size() - m_serialOutSent));
        if (n > 0) {
            m_serialOutSent += int(n);
            progress = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            // The line's buffer is full: go on when it has room again, and
            // keep only whole replies ahead of the one being written.
            while (m_serialOutHead + frameLengthAt(m_serialOut, m_serialOutHead) <= m_serialOutSent)
                m_serialOutHead += frameLengthAt(m_serialOut, m_serialOutHead);
            if (m_serialOutHead >= SerialBacklogLimit / 4) {
                m_serialOut.remove(0, m_serialOutHead);
                m_serialOutSent -= m_serialOutHead;
                m_serialOutHead = 0;
            }
            m_serialWriteNotifier->setEnabled(true);
            if (progress || !m_serialStallTimer->isActive())
                m_serialStallTimer->start();
            return;
        } else {
            log(QStringLiteral("serial: write failed (%1); %2 bytes of replies dropped")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)))
                    .arg(serialBacklog()));
            break;
        }
    }
    m_serialOut.clear();
    m_serialOutHead = m_serialOutSent = 0;
    m_serialStallTimer->stop();
    if (m_serialWriteNotifier)
        m_serialWriteNotifier->setEnabled(false);
}

void SimServer::serialStalled()
{
    // Nobody has read the line for a while: finish the reply begun, drop the rest.
    const int keep = m_serialOutSent > m_serialOutHead
                         ? m_serialOutHead + frameLengthAt(m_serialOut, m_serialOutHead)
                         : m_serialOutHead;
    if (keep >= m_serialOut.size())
        return;
    log(QStringLiteral("serial: nobody reads the line; %1 bytes of replies dropped")
            .arg(m_serialOut.size() - keep));
    m_serialOut.truncate(keep);
    if (m_serialOutSent >= keep) {
        m_serialOut.clear();
        m_serialOutHead = m_serialOutSent = 0;
        if (m_serialWriteNotifier)
            m_serialWriteNotifier->setEnabled(false);
    }
}

QByteArray SimServer::handle(const QByteArray &frame, uchar iface, const QString &from)
{
    const DeviceModel::Outcome outcome = m_state.apply(frame);
    if (lcSimFrames().isDebugEnabled())
        log(QStringLiteral("%1 %2 -> %3")
                .arg(from, QString::fromLatin1(lv::hexLine(frame)), outcome.what));
    switch (outcome.reply) {
    case DeviceModel::Reply::Status:
        return m_state.statusFrame(iface);
    case DeviceModel::Reply::Discovery:
        return m_state.discoveryAnswer(iface);
    case DeviceModel::Reply::None:
        break;
    }
    return {};
}

void SimServer::log(const QString &line)
{
    if (m_log)
        m_log(line);
}
