#pragma once
// Hands commands from the HTTP threads to the gateway's (Qt) thread without
// waiting for it: post() queues a call on this object's thread and returns.
// Once closed, nothing more is posted, so the object can go away while HTTP
// threads still run.

#include <QByteArray>
#include <QObject>
#include <QVector>
#include <mutex>

class CommandInbox : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Any thread. False once closed.
    bool post(const QVector<QByteArray> &frames);
    // The gateway's thread.
    void close();

signals:
    // On the gateway's thread: the frames of one command, in order.
    void received(const QVector<QByteArray> &frames);

private:
    std::mutex m_mutex;
    bool m_closed = false;
};
