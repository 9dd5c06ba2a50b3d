#pragma once
// The HTTP API's router half: named salvos and the names the gateway keeps.
//     GET    /api/v1/salvos             {"salvos": [{"name": ..., salvo...}, ...]}
//     GET    /api/v1/salvos/NAME        the salvo
//     PUT    /api/v1/salvos/NAME        keeps the salvo in the body (device/salvo.h)
//     DELETE /api/v1/salvos/NAME        forgets it
//     POST   /api/v1/salvos/NAME/take   sends it; answered like a command: 200
//                                       once a reply shows all of it, 504 with
//                                       what it did not show, 202 with ?wait=0
//     POST   /api/v1/salvos/NAME/store  keeps the current working mode and routes as NAME
//     GET    /api/v1/labels             input labels and switcher output names,
//                                       JSON, or CSV with ?format=csv
//     PUT    /api/v1/labels             sets some of them (JSON or CSV)
// Salvos are kept in the gateway's state file. Every change of a salvo and
// every take's outcome is a "salvo" event on the event feed. Requests that
// change something carry JSON (or CSV for labels), which a page of another
// origin cannot send without asking first.

#include "device/salvo.h"
#include "protocol/frames.h"
#include "tools/gateway/httpserver.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class ApiState;
class CommandInbox;
class RouterState;

class RouterApi
{
public:
    static constexpr int MaxSalvos = 64;

    // `saved` is called after every change worth keeping in the state file.
    RouterApi(RouterState &router, const lv::FrameTarget &target, ApiState &state,
              CommandInbox &inbox, std::function<void()> saved);

    // Serves the request when its path is one of the above; false when it is not.
    bool handle(const std::shared_ptr<HttpExchange> &exchange);

    QJsonObject state() const;
    bool loadState(const QJsonObject &state);

private:
    void list(const std::shared_ptr<HttpExchange> &exchange);
    void salvo(const std::shared_ptr<HttpExchange> &exchange, const QString &name);
    void take(const std::shared_ptr<HttpExchange> &exchange, const QString &name);
    void store(const std::shared_ptr<HttpExchange> &exchange, const QString &name);
    void labels(const std::shared_ptr<HttpExchange> &exchange);
    void putLabels(const std::shared_ptr<HttpExchange> &exchange);
    void changed(const QString &name, const QString &action, const QJsonObject &more = {});

    RouterState &m_router;
    lv::FrameTarget m_target;
    ApiState &m_state;
    CommandInbox &m_inbox;
    std::function<void()> m_saved;
    QMap<QString, Salvo> m_salvos;
};
