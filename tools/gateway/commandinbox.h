#pragma once
// Hands commands from the HTTP API to the gateway on a later turn of the
// event loop, so a request is never answered inside the device's own
// handling. Once closed, nothing more is posted. A command may carry a
// ticket that is told its outcome.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// The answer to one command: the first finish() counts and is passed on.
class CommandTicket
{
public:
    using Done = std::function<void(int status, const QJsonObject &body)>;
    explicit CommandTicket(Done done) : m_done(std::move(done)) {}

    void finish(int status, const QJsonObject &body);
    bool finished() const { return m_finished; }

private:
    Done m_done;
    bool m_finished = false;
};

class CommandInbox : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False once closed. `switcherMode`: the work mode the frames are meant
    // in (routes); `ticket` (may be null) gets the outcome.
    bool post(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
              std::shared_ptr<CommandTicket> ticket);
    void close() { m_closed = true; }

signals:
    // The frames of one command, in order.
    void received(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
                  std::shared_ptr<CommandTicket> ticket);

private:
    bool m_closed = false;
};
