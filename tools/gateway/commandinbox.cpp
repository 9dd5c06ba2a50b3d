#include "tools/gateway/commandinbox.h"

#include <QMetaObject>
#include <chrono>

void CommandTicket::finish(int status, const QJsonObject &body)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        m_status = status;
        m_body = body;
    }
    m_done.notify_all();
}

bool CommandTicket::wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_finished; });
}

int CommandTicket::status() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

QJsonObject CommandTicket::body() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_body;
}

bool CommandInbox::post(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
                        std::shared_ptr<CommandTicket> ticket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    QMetaObject::invokeMethod(
        this, [this, frames, switcherMode, ticket] { emit received(frames, switcherMode, ticket); },
        Qt::QueuedConnection);
    return true;
}

void CommandInbox::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}
