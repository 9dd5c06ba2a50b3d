#pragma once
// JSON answers of the gateway's HTTP API, shared by its halves.

#include "tools/gateway/apistate.h"
#include "tools/gateway/commandinbox.h"
#include "tools/gateway/httpserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace httpjson
{

QByteArray bytes(const QJsonObject &object);
HttpResponse json(int status, const QJsonObject &body, HttpHeaders headers = {});
QJsonObject error(const QString &message);
QJsonObject errorWithLink(const QString &message, const ApiState::Snapshot &s);
// 405 naming the methods the path takes ("GET, PUT").
HttpResponse methodNotAllowed(const QByteArray &allowed);
// Whether a Content-Type is `type` (parameters such as charset aside).
bool isType(const QByteArray &contentType, const char *type);
inline bool isJson(const QByteArray &contentType)
{
    return isType(contentType, "application/json");
}
// 415 for a body that is not of the `allowed` types.
HttpResponse wrongType(const QByteArray &contentType, const QString &allowed);
// 503 when the device is not there to take a command (not answering yet, or
// offline); nothing otherwise.
std::optional<HttpResponse> deviceAway(const ApiState::Snapshot &s);

// Hands a command's frames to the gateway and answers: with ?wait=0 at once
// (202), else with the outcome (200 once a reply shows it, 504); 503 when the
// queue to the device has no room or the gateway is stopping. `outcome`, when
// given, is told the outcome whether or not the client waits for it.
void postCommand(const std::shared_ptr<HttpExchange> &exchange, ApiState &state,
                 CommandInbox &inbox, const QVector<QByteArray> &frames,
                 std::optional<bool> switcherMode, CommandTicket::Done outcome = {});

} // namespace httpjson
