#pragma once
// What the HTTP threads may read, published by the gateway's own (Qt) thread:
// the device's state as the status document, the link state and the time of
// the last answer, the TSL counters. Readers take a copy under a lock; event
// feeds wait for a change on a condition variable. Nothing here calls into
// the Qt thread, so a request never waits for it.

#include "protocol/linkmonitor.h"
#include "tools/gateway/tsllistener.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class ApiState
{
public:
    static constexpr int MaxFeedClients = 4;
    static constexpr int MaxCommandEvents = 64;

    struct Snapshot {
        bool hasStatus = false;
        QJsonObject status; // the device's state, as lv4420ctl status prints it
        LinkMonitor::State link = LinkMonitor::State::None;
        qint64 lastAnswerMs = -1; // -1: never
        quint64 statusVersion = 0;
        quint64 linkVersion = 0;
        quint64 commandVersion = 0; // the number of the newest command event
        bool closed = false;
    };

    // The gateway's thread.
    void setStatus(const QJsonObject &status);
    void setLink(LinkMonitor::State state);
    void markAnswer();
    // The outcome of an API command, for the event feeds (the newest
    // MaxCommandEvents are kept).
    void addCommandEvent(const QJsonObject &event);
    void setPendingFrames(int count) { m_pendingFrames = count; }
    // Wakes every waiting feed and ends them; no more changes follow.
    void close();

    TslCounters &tslCounters() { return m_tsl; }

    // Any thread.
    Snapshot snapshot() const;
    // Returns once the versions differ from the given ones, the state is
    // closed, or `timeout` has passed.
    Snapshot waitForChange(quint64 statusVersion, quint64 linkVersion, quint64 commandVersion,
                           std::chrono::milliseconds timeout) const;
    // The command events numbered above `after`, oldest first.
    QList<QJsonObject> commandEventsAfter(quint64 after) const;
    int pendingFrames() const { return m_pendingFrames; }

    // The status document: the device's state plus "link" and "tsl".
    QJsonObject document(const Snapshot &s) const;
    static QJsonObject linkObject(const Snapshot &s);

    // A place for one event-feed client; false when all are taken.
    bool takeFeedPlace();
    void releaseFeedPlace();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QJsonObject m_status;
    bool m_hasStatus = false;
    LinkMonitor::State m_link = LinkMonitor::State::None;
    bool m_answered = false;
    std::chrono::steady_clock::time_point m_lastAnswer;
    quint64 m_statusVersion = 0;
    quint64 m_linkVersion = 0;
    quint64 m_commandVersion = 0;
    QList<QJsonObject> m_commandEvents; // numbered m_commandVersion - size + 1 …
    bool m_closed = false;

    TslCounters m_tsl;
    std::atomic<int> m_pendingFrames{0};
    std::atomic<int> m_feedClients{0};
};
