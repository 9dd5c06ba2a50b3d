#pragma once
// GET /metrics on a port of its own (--metrics), for Prometheus: the same
// access rules as the API (a token when one is set; without one, loopback
// only and a loopback Host), nothing else served.

#include "tools/gateway/httpserver.h"
#include "tools/gateway/options.h"

#include <QByteArray>
#include <functional>

class MetricsServer
{
public:
    using Page = std::function<QByteArray()>;
    // `counted` is told the path and status of every answer.
    using Counted = std::function<void(const QByteArray &path, int status)>;

    MetricsServer(const ListenAddress &address, const QByteArray &token, Page page,
                  Counted counted);

    QString start();
    quint16 port() const { return m_server.port(); }
    void stop() { m_server.close(); }

private:
    void handle(const std::shared_ptr<HttpExchange> &exchange);

    ListenAddress m_address;
    QByteArray m_token;
    Page m_page;
    Counted m_counted;
    HttpServer m_server;
};
