#include "tools/gateway/commandinbox.h"

#include <QMetaObject>

bool CommandInbox::post(const QVector<QByteArray> &frames, int holdMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    QMetaObject::invokeMethod(
        this, [this, frames, holdMs] { emit received(frames, holdMs); }, Qt::QueuedConnection);
    return true;
}

void CommandInbox::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}
