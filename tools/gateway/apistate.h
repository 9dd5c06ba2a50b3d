#pragma once
// What the HTTP API serves, as the gateway publishes it: the device's state
// as the status document, the link state and the time of the last answer,
// the TSL counters, the input labels and switcher output names, the events
// of commands and salvos. A listener (the event feeds) is told after every
// change.

#include "protocol/linkmonitor.h"
#include "tools/gateway/tsllistener.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <atomic>
#include <chrono>
#include <functional>

class ApiState
{
public:
    // Feeds cost a socket each; the bound keeps a runaway client in check.
    static constexpr int MaxFeedClients = 32;
    static constexpr int MaxEvents = 64;

    struct Snapshot {
        bool hasStatus = false;
        QJsonObject status; // the device's state, as lv4420ctl status prints it
        LinkMonitor::State link = LinkMonitor::State::None;
        qint64 lastAnswerMs = -1; // -1: never
        quint64 statusVersion = 0;
        quint64 linkVersion = 0;
        quint64 eventVersion = 0; // the number of the newest event
    };

    void setStatus(const QJsonObject &status);
    void setLink(LinkMonitor::State state);
    void markAnswer();
    // An event for the feeds ("command": an API command's outcome,
    // "salvo": a salvo stored, taken or removed); the newest MaxEvents are kept.
    void addEvent(const QByteArray &name, const QJsonObject &event);
    // The names the gateway keeps, shown in the status document.
    void setNames(const QJsonArray &inputLabels, const QJsonArray &outputNames);
    void setPendingFrames(int count) { m_pendingFrames = count; }
    // Called after each change of status, link or command events.
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    TslCounters &tslCounters() { return m_tsl; }

    Snapshot snapshot() const;
    // The events numbered above `after`, oldest first.
    QList<QPair<QByteArray, QJsonObject>> eventsAfter(quint64 after) const;
    int pendingFrames() const { return m_pendingFrames; }

    // The status document: the device's state plus "link", "tsl",
    // "inputLabels" and "outputNames".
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
    quint64 m_eventVersion = 0;
    QList<QPair<QByteArray, QJsonObject>> m_events; // numbered m_eventVersion - size + 1 …
    QJsonArray m_inputLabels;
    QJsonArray m_outputNames;

    TslCounters m_tsl;
    int m_pendingFrames = 0;
    int m_feedClients = 0;
};
