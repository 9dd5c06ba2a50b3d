#include "tools/gateway/apistate.h"

void ApiState::setStatus(const QJsonObject &status)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
        m_hasStatus = true;
        ++m_statusVersion;
    }
    m_changed.notify_all();
}

void ApiState::setLink(LinkMonitor::State state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (state == m_link)
            return;
        m_link = state;
        ++m_linkVersion;
    }
    m_changed.notify_all();
}

void ApiState::addCommandEvent(const QJsonObject &event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commandEvents.append(event);
        if (m_commandEvents.size() > MaxCommandEvents)
            m_commandEvents.removeFirst();
        ++m_commandVersion;
    }
    m_changed.notify_all();
}

QList<QJsonObject> ApiState::commandEventsAfter(quint64 after) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 first = m_commandVersion - quint64(m_commandEvents.size()) + 1;
    QList<QJsonObject> out;
    for (int i = 0; i < m_commandEvents.size(); ++i) {
        if (first + quint64(i) > after)
            out.append(m_commandEvents[i]);
    }
    return out;
}

void ApiState::markAnswer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answered = true;
    m_lastAnswer = std::chrono::steady_clock::now();
}

void ApiState::close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

ApiState::Snapshot ApiState::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Snapshot s;
    s.hasStatus = m_hasStatus;
    s.status = m_status;
    s.link = m_link;
    if (m_answered)
        s.lastAnswerMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - m_lastAnswer)
                             .count();
    s.statusVersion = m_statusVersion;
    s.linkVersion = m_linkVersion;
    s.commandVersion = m_commandVersion;
    s.closed = m_closed;
    return s;
}

ApiState::Snapshot ApiState::waitForChange(quint64 statusVersion, quint64 linkVersion,
                                           quint64 commandVersion,
                                           std::chrono::milliseconds timeout) const
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] {
            return m_closed || m_statusVersion != statusVersion || m_linkVersion != linkVersion ||
                   m_commandVersion != commandVersion;
        });
    }
    return snapshot();
}

QJsonObject ApiState::linkObject(const Snapshot &s)
{
    QJsonObject link;
    link.insert(QStringLiteral("state"), LinkMonitor::stateName(s.link));
    link.insert(QStringLiteral("lastAnswerMs"),
                s.lastAnswerMs < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(s.lastAnswerMs));
    return link;
}

QJsonObject ApiState::document(const Snapshot &s) const
{
    QJsonObject doc = s.status;
    doc.insert(QStringLiteral("link"), linkObject(s));
    QJsonObject tsl;
    tsl.insert(QStringLiteral("udpPackets"), double(m_tsl.udpPackets.load()));
    tsl.insert(QStringLiteral("tcpPackets"), double(m_tsl.tcpPackets.load()));
    tsl.insert(QStringLiteral("malformed"), double(m_tsl.malformed.load()));
    doc.insert(QStringLiteral("tsl"), tsl);
    return doc;
}

bool ApiState::takeFeedPlace()
{
    int n = m_feedClients.load();
    while (n < MaxFeedClients) {
        if (m_feedClients.compare_exchange_weak(n, n + 1))
            return true;
    }
    return false;
}

void ApiState::releaseFeedPlace()
{
    --m_feedClients;
}
