#pragma once
// Hands commands from the HTTP threads to the gateway's (Qt) thread without
// waiting for it: post() queues a call on this object's thread and returns.
// Once closed, nothing more is posted, so the object can go away while HTTP
// threads still run. A command may carry a ticket on which the HTTP thread
// waits for its outcome.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QVector>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// The answer to one command, given on the gateway's thread and read on the
// HTTP thread that waits for it.
class CommandTicket
{
public:
    // The first answer counts; later ones are ignored.
    void finish(int status, const QJsonObject &body);
    // Waits at most `ms` for the answer; false when none came.
    bool wait(int ms);
    int status() const;
    QJsonObject body() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    int m_status = 0;
    QJsonObject m_body;
};

class CommandInbox : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Any thread. False once closed. `switcherMode`: the work mode the
    // frames are meant in (routes); `ticket` (may be null) gets the outcome.
    bool post(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
              std::shared_ptr<CommandTicket> ticket);
    // The gateway's thread.
    void close();

signals:
    // On the gateway's thread: the frames of one command, in order.
    void received(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
                  std::shared_ptr<CommandTicket> ticket);

private:
    std::mutex m_mutex;
    bool m_closed = false;
};
