#include "tools/gateway/commandinbox.h"

#include <QMetaObject>

bool CommandInbox::post(const QVector<QByteArray> &frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    QMetaObject::invokeMethod(
        this, [this, frames] { emit received(frames); }, Qt::QueuedConnection);
    return true;
}

void CommandInbox::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}
