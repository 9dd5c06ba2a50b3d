#include "tools/gateway/apistate.h"

void ApiState::setStatus(const QJsonObject &status)
{
    m_status = status;
    m_hasStatus = true;
    ++m_statusVersion;
    changed();
}

void ApiState::setLink(LinkMonitor::State state)
{
    if (state == m_link)
        return;
    m_link = state;
    ++m_linkVersion;
    changed();
}

void ApiState::addEvent(const QByteArray &name, const QJsonObject &event)
{
    m_events.append(qMakePair(name, event));
    if (m_events.size() > MaxEvents)
        m_events.removeFirst();
    ++m_eventVersion;
    changed();
}

QList<QPair<QByteArray, QJsonObject>> ApiState::eventsAfter(quint64 after) const
{
    const quint64 first = m_eventVersion - quint64(m_events.size()) + 1;
    QList<QPair<QByteArray, QJsonObject>> out;
    for (int i = 0; i < m_events.size(); ++i) {
        if (first + quint64(i) > after)
            out.append(m_events[i]);
    }
    return out;
}

void ApiState::setNames(const QJsonArray &inputLabels, const QJsonArray &outputNames)
{
    if (inputLabels == m_inputLabels && outputNames == m_outputNames)
        return;
    m_inputLabels = inputLabels;
    m_outputNames = outputNames;
    ++m_statusVersion;
    changed();
}

void ApiState::markAnswer()
{
    m_answered = true;
    m_lastAnswer = std::chrono::steady_clock::now();
}

ApiState::Snapshot ApiState::snapshot() const
{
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
    s.eventVersion = m_eventVersion;
    return s;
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
    doc.insert(QStringLiteral("inputLabels"), m_inputLabels);
    doc.insert(QStringLiteral("outputNames"), m_outputNames);
    return doc;
}

bool ApiState::takeFeedPlace()
{
    if (m_feedClients >= MaxFeedClients)
        return false;
    ++m_feedClients;
    return true;
}

void ApiState::releaseFeedPlace()
{
    --m_feedClients;
}

void ApiState::changed()
{
    if (m_listener)
        m_listener();
}
