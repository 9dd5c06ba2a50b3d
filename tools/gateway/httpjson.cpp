/*
 * Builds the JSON answers the API's handlers share and passes their commands on to the gateway.
 * Most helpers only return a value, but postCommand() answers the exchange itself, at once or
 * later through a ticket that the inbox carries along with the frames.
 */
#include "tools/gateway/httpjson.h"

#include "device/framepacer.h"
#include "device/text.h"

#include <QJsonDocument>

namespace httpjson
{

namespace
{

// Frames a command may add while the queue to the device is this full: a
// client sending faster than the device takes them gets 503.
constexpr int QueueRoom = FramePacer::MaxPending / 2;

} // namespace

// The compact form keeps the object on one line, which the event feed's single data line relies
// on.
QByteArray bytes(const QJsonObject &object)
{
    return escapeJsonControls(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpResponse json(int status, const QJsonObject &body, HttpHeaders headers)
{
    HttpResponse r;
    r.status = status;
    r.headers = std::move(headers);
    // Added to whatever the caller passed, so callers give extra headers such as Allow and leave
    // Content-Type out.
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = bytes(body);
    return r;
}

QJsonObject error(const QString &message)
{
    return QJsonObject{{QStringLiteral("error"), message}};
}

QJsonObject errorWithLink(const QString &message, const ApiState::Snapshot &s)
{
    QJsonObject body = error(message);
    body.insert(QStringLiteral("link"), ApiState::linkObject(s));
    return body;
}

HttpResponse methodNotAllowed(const QByteArray &allowed)
{
    return json(
        405,
        error(QStringLiteral("method not allowed (allowed: %1)").arg(QString::fromLatin1(allowed))),
        {{"Allow", allowed}});
}

bool isType(const QByteArray &contentType, const char *type)
{
    // "application/json; charset=utf-8" is cut to "application/json" before comparing. A missing
    // header arrives as an empty value and matches no type.
    const QString given = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0);
    return given.trimmed().compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

HttpResponse wrongType(const QByteArray &contentType, const QString &allowed)
{
    return json(415, error(QStringLiteral("Content-Type: '%1' (allowed: %2)")
                               .arg(escapedText(QString::fromLatin1(contentType)), allowed)));
}

// An empty result means go on. Just None and Offline refuse; any other link state lets the command
// through.
std::optional<HttpResponse> deviceAway(const ApiState::Snapshot &s)
{
    if (s.link != LinkMonitor::State::None && s.link != LinkMonitor::State::Offline)
        return std::nullopt;
    return json(503, errorWithLink(s.link == LinkMonitor::State::None
                                       ? QStringLiteral("the device has not answered yet")
                                       : QStringLiteral("the device is offline"),
                                   s));
}

void postCommand(const std::shared_ptr<HttpExchange> &exchange, ApiState &state,
                 CommandInbox &inbox, const QVector<QByteArray> &frames,
                 std::optional<bool> switcherMode, CommandTicket::Done outcome)
{
    // The new frames count too: if the room were 50 with 48 waiting, two frames would pass and
    // three would not. This refusal comes before a ticket exists, so `outcome` is not called.
    if (state.pendingFrames() + frames.size() > QueueRoom) {
        exchange->respond(
            json(503, error(QStringLiteral("the queue to the device is full; try again"))));
        return;
    }
    // Exactly "0" turns waiting off; a missing or different value waits.
    const bool wait = exchange->request().queryValue("wait") != "0";
    std::shared_ptr<CommandTicket> ticket;
    // With no client waiting and no `outcome`, the ticket stays null. Otherwise its callback holds
    // the exchange until the result is in.
    if (wait || outcome)
        ticket = std::make_shared<CommandTicket>(
            [exchange, wait, outcome](int status, const QJsonObject &body) {
                // Runs before the client is answered, so its effects are in place when the client
                // hears.
                if (outcome)
                    outcome(status, body);
                if (wait)
                    exchange->respond(json(status, body));
            });
    if (!inbox.post(frames, switcherMode, ticket)) {
        exchange->respond(json(503, error(QStringLiteral("the gateway is stopping"))));
        return;
    }
    // Sent after the inbox has accepted the frames; it promises nothing about the device.
    if (!wait)
        exchange->respond(json(
            202, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("pending"), true}}));
}

} // namespace httpjson
