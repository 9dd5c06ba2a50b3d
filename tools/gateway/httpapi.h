#pragma once
// The HTTP/JSON API, served on the gateway's own event loop (HttpServer):
//     GET  /api/v1/status    the device's state, its link, the TSL counters
//     POST /api/v1/command   one controller command, answered once a reply
//                            shows it (200), it did not in time (504), or
//                            at once with ?wait=0 (202)
//     GET  /api/v1/events    text/event-stream: status, link and command events
//     POST /api/v1/login     {"token": ...}: a login cookie for the page
//     POST /api/v1/logout    ends that cookie's session
//     GET  /, /NAME          the control page's files (webfiles.h)
//     /api/v1/salvos, /api/v1/labels: RouterApi
// A command goes to the gateway through the CommandInbox; its answer comes
// back on a ticket while other clients are served.
//
// Access: with a token, every request needs "Authorization: Bearer TOKEN"
// or a login cookie (else 401); the page's files are served without either. Without one (loopback
// only), a request must name a loopback host in its Host header, so that a web page whose name
// resolves to this host cannot reach the API. Bodies over 64 KiB get 413 before anything else. No
// CORS headers are sent; commands need Content-Type application/json, which a browser cannot send
// to another origin without asking first.

#include "protocol/frames.h"
#include "tools/gateway/failedtokens.h"
#include "tools/gateway/httpserver.h"
#include "tools/gateway/options.h"
#include "tools/gateway/web/loginsessions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class ApiState;
class CommandInbox;
class RouterApi;

class HttpApi
{
public:
    static constexpr int MaxBodyBytes = 64 * 1024;
    // An idle event feed gets a comment this often, so proxies keep it.
    static constexpr int KeepAliveSeconds = 15;

    HttpApi(const ListenAddress &address, const QByteArray &token, const lv::FrameTarget &target,
            ApiState &state, CommandInbox &inbox);
    ~HttpApi();

    // Binds and starts serving; an empty string on success, else what went wrong.
    QString start();
    quint16 port() const { return m_server.port(); }
    // Ends the event feeds and closes every connection.
    void stop();
    // Told the path and status of every answer (for the metrics).
    void setAnswered(HttpServer::Answered answered) { m_server.setAnswered(std::move(answered)); }
    // GET /metrics serves what `page` returns (not served without one).
    void setMetricsPage(std::function<QByteArray()> page) { m_metricsPage = std::move(page); }
    // Serves the salvos and labels (not served without one).
    void setRouterApi(RouterApi *router) { m_router = router; }

private:
    struct Feed;

    void handle(const std::shared_ptr<HttpExchange> &exchange);
    bool admitted(const std::shared_ptr<HttpExchange> &exchange);
    void refuseToken(const std::shared_ptr<HttpExchange> &exchange);
    void login(const std::shared_ptr<HttpExchange> &exchange);
    void logout(const std::shared_ptr<HttpExchange> &exchange);
    void status(const std::shared_ptr<HttpExchange> &exchange);
    void command(const std::shared_ptr<HttpExchange> &exchange);
    void events(const std::shared_ptr<HttpExchange> &exchange);
    void metrics(const std::shared_ptr<HttpExchange> &exchange);
    void feedChanged();
    void flushFeeds();
    void keepFeedsAlive();

    std::function<QByteArray()> m_metricsPage;
    RouterApi *m_router = nullptr;
    ListenAddress m_address;
    QByteArray m_token;
    lv::FrameTarget m_target;
    ApiState &m_state;
    CommandInbox &m_inbox;
    FailedTokens m_failedTokens;
    LoginSessions m_sessions;
    HttpServer m_server;
    QList<std::shared_ptr<Feed>> m_feeds;
    QTimer m_feedFlush;
    QTimer m_feedKeepAlive;
};
