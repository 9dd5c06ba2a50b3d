#include "protocol/linkmonitor.h"

#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"

LinkMonitor::LinkMonitor(LVX4420_workdata *link, QObject *parent) : QObject(parent), m_link(link)
{
    m_answerTimer.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &LinkMonitor::beat);
    connect(&m_answerTimer, &QTimer::timeout, this, &LinkMonitor::answerOverdue);
    connect(link, &LVX4420_workdata::frameSent, this, [this](int code) {
        if (code == lv::CmdReadAll)
            readAllSent();
    });
    connect(link, &LVX4420_workdata::on_signals_Data, this, &LinkMonitor::answered);
}

void LinkMonitor::setHeartbeatInterval(int milliseconds)
{
    m_intervalOption = milliseconds;
    restartHeartbeat();
}

void LinkMonitor::restartHeartbeat()
{
    m_heartbeat.stop();
    if (m_watching && heartbeatInterval() > 0)
        m_heartbeat.start(heartbeatInterval());
}

int LinkMonitor::heartbeatInterval() const
{
    if (m_intervalOption >= 0)
        return m_intervalOption;
    return m_interface == 0 ? SerialHeartbeatMs : LanHeartbeatMs;
}

int LinkMonitor::answerTime() const
{
    return m_interface == 0 ? SerialAnswerMs : LanAnswerMs;
}

void LinkMonitor::watch(uchar cInterface)
{
    m_interface = cInterface;
    m_watching = true;
    m_misses = 0;
    m_sinceAnswer.start();
    restartHeartbeat();
    setState(State::Online);
}

void LinkMonitor::moveTo(uchar cInterface)
{
    m_interface = cInterface;
    if (!m_watching)
        return;
    // A read-all still out went over the old link: its answer is not awaited.
    m_answerTimer.stop();
    m_outstanding = false;
    restartHeartbeat();
    sendHeartbeat();
}

void LinkMonitor::setPaused(bool paused)
{
    m_paused = paused;
}

qint64 LinkMonitor::sinceLastAnswer() const
{
    return m_sinceAnswer.isValid() ? m_sinceAnswer.elapsed() : -1;
}

QString LinkMonitor::stateName(State state)
{
    switch (state) {
    case State::Online:
        return QStringLiteral("online");
    case State::Stale:
        return QStringLiteral("stale");
    case State::Offline:
        return QStringLiteral("offline");
    case State::None:
        break;
    }
    return QStringLiteral("none");
}

void LinkMonitor::beat()
{
    if (!m_watching || m_paused || m_outstanding)
        return;
    sendHeartbeat();
}

void LinkMonitor::sendHeartbeat()
{
    m_sendingHeartbeat = true;
    m_link->sendHeartbeatRead(m_interface);
    m_sendingHeartbeat = false;
}

void LinkMonitor::readAllSent()
{
    // One request is timed at a time: a second read-all while one is
    // unanswered is answered by the same reply.
    if (!m_watching || m_outstanding)
        return;
    m_outstanding = true;
    m_outstandingIsHeartbeat = m_sendingHeartbeat;
    m_answerTimer.start(answerTime());
}

void LinkMonitor::answered()
{
    m_lastAnswerWasHeartbeat = m_outstanding && m_outstandingIsHeartbeat;
    m_outstanding = false;
    m_answerTimer.stop();
    if (!m_watching)
        return;
    m_misses = 0;
    m_sinceAnswer.start();
    setState(State::Online);
}

void LinkMonitor::answerOverdue()
{
    m_outstanding = false;
    if (!m_watching)
        return;
    ++m_misses;
    if (m_misses >= OfflineMisses && m_state != State::Offline) {
        m_offlineSince = QTime::currentTime();
        setState(State::Offline);
    } else if (m_state == State::Online) {
        setState(State::Stale);
    }
    emit missed(m_misses);
}

void LinkMonitor::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
