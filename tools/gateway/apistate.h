#pragma once
// What the HTTP API serves, as the gateway publishes it: the device's state
// as the status document, the link state and the time of the last answer,
// the TSL counters, the outcomes of commands. A listener (the event feeds) is
// told after every change.

#include "protocol/linkmonitor.h"
#include "tools/gateway/tsllistener.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <atomic>
#include <chrono>
#include <functional>

class ApiState
{
public:
    // Feeds cost a socket each; the bound keeps a runaway client in check.
    static constexpr int MaxFeedClients = 32;
    static constexpr int MaxCommandEvents = 64;

    struct Snapshot {
        bool hasStatus = false;
        QJsonObject status; // the device's state, as lv4420ctl status prints it
        LinkMonitor::State link = LinkMonitor::State::None;
        qint64 lastAnswerMs = -1; // -1: never
        quint64 statusVersion = 0;
        quint64 linkVersion = 0;
        quint64 commandVersion = 0; // the number of the newest command event
    };

    void setStatus(const QJsonObject &status);
    void setLink(LinkMonitor::State state);
    void markAnswer();
    // The outcome of an API command, for the event feeds (the newest
    // MaxCommandEvents are kept).
    void addCommandEvent(const QJsonObject &event);
    void setPendingFrames(int count) { m_pendingFrames = count; }
    // Called after each change of status, link or command events.
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    TslCounters &tslCounters() { return m_tsl; }

    Snapshot snapshot() const;
    // The command events numbered above `after`, oldest first.
    QList<QJsonObject> commandEventsAfter(quint64 after) const;
    int pendingFrames() const { return m_pendingFrames; }

    // The status document: the device's state plus "link" and "tsl".
    QJsonObject document(const Snapshot &s) const;
    static QJsonObject linkObject(const Snapshot &s);

    // A place for one event-feed client; false when all are taken.
    bool takeFeedPlace();
    void releaseFeedPlace();
    int feedClients() const { return m_feedClients; }

private:
    void changed();

    std::function<void()> m_listener;
    QJsonObject m_status;
    bool m_hasStatus = false;
    LinkMonitor::State m_link = LinkMonitor::State::None;
    bool m_answered = false;
    std::chrono::steady_clock::time_point m_lastAnswer;
    quint64 m_statusVersion = 0;
    quint64 m_linkVersion = 0;
    quint64 m_commandVersion = 0;
    QList<QJsonObject> m_commandEvents; // numbered m_commandVersion - size + 1 …

    TslCounters m_tsl;
    int m_pendingFrames = 0;
    int m_feedClients = 0;
};
