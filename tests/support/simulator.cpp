#include "support/simulator.h"

#include "link/frame.h"
#include "link/framereader.h"
#include "protocol/frames.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>
#include <csignal>
#include <sys/types.h>

SimProcess::SimProcess(const QString &program) : m_program(program) {}

SimProcess::~SimProcess()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

bool SimProcess::start(const QStringList &arguments, const QStringList &prefix)
{
    m_arguments = arguments;
    m_prefix = prefix;
    m_output.clear();
    m_port = 0;
    m_pty.clear();
    const QStringList line = prefix + QStringList{m_program} + m_arguments;
    m_process.start(line.first(), line.mid(1));
    if (!m_process.waitForStarted(5000))
        return false;
    const int lines = arguments.contains(QStringLiteral("--serial")) ? 2 : 1;
    QElapsedTimer timer;
    timer.start();
    while (m_output.count('\n') < lines && timer.elapsed() < 10000) {
        if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
            break;
        m_output += m_process.readAllStandardOutput();
    }
    for (const QByteArray &out : m_output.split('\n')) {
        if (out.startsWith("listening on "))
            m_port = quint16(out.mid(out.lastIndexOf(':') + 1).toUInt());
        else if (out.startsWith("serial on "))
            m_pty = QString::fromLocal8Bit(out.mid(int(qstrlen("serial on "))));
    }
    return m_port != 0 && (lines == 1 || !m_pty.isEmpty());
}

bool SimProcess::startOnLoopback()
{
    return start({QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                  QStringLiteral("0")});
}

bool SimProcess::restart()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
    QStringList arguments = m_arguments;
    const int at = int(arguments.indexOf(QStringLiteral("--port")));
    if (at >= 0 && at + 1 < arguments.size())
        arguments[at + 1] = QString::number(m_port);
    else
        arguments << QStringLiteral("--port") << QString::number(m_port);
    // The port was free a moment ago; a short wait covers a slow release.
    QElapsedTimer timer;
    timer.start();
    do {
        if (start(arguments, m_prefix))
            return true;
    } while (timer.elapsed() < 3000);
    return false;
}

bool SimProcess::stop()
{
    m_process.terminate();
    return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

void SimProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

void SimProcess::pause()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void SimProcess::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

std::optional<StatusPayload> SimProcess::state() const
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        socket.writeDatagram(lv::frames::readAll(lv::FrameTarget{}), QHostAddress::LocalHost,
                             m_port);
        std::optional<StatusPayload> status;
        FrameReader reader;
        QElapsedTimer timer;
        timer.start();
        while (!status && timer.elapsed() < 1000 && socket.waitForReadyRead(1000)) {
            while (socket.hasPendingDatagrams()) {
                QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(datagram.data(), datagram.size());
                reader.collect(datagram.constData(), int(datagram.size()),
                               [&](const QByteArray &frame) {
                                   if (lv::isReadAllReply(frame))
                                       status = StatusPayload::fromFrame(frame);
                               });
            }
        }
        if (status)
            return status;
    }
    return std::nullopt;
}
