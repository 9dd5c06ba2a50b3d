#include "tools/gateway/commandinbox.h"

#include <QMetaObject>

void CommandTicket::finish(int status, const QJsonObject &body)
{
    if (std::exchange(m_finished, true))
        return;
    if (m_done)
        m_done(status, body);
}

bool CommandInbox::post(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
                        std::shared_ptr<CommandTicket> ticket)
{
    if (m_closed)
        return false;
    QMetaObject::invokeMethod(
        this,
        [this, frames, switcherMode, ticket] {
            if (!m_closed)
                emit received(frames, switcherMode, ticket);
            else if (ticket)
                ticket->finish(503, QJsonObject{{QStringLiteral("error"),
                                                 QStringLiteral("the gateway is stopping")}});
        },
        Qt::QueuedConnection);
    return true;
}
