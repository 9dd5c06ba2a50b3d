/*
 * Answers HTTP requests with the metrics page, or with a plain-text refusal that names what is
 * allowed. Each exchange goes through handle(), which checks access first, then path, then method,
 * and calls the page callback when all three pass.
 */
#include "tools/gateway/metricsserver.h"

#include "tools/gateway/token.h"

namespace
{

HttpResponse text(int status, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    r.body = body;
    return r;
}

} // namespace

// The lambda keeps `this`, so the object must stay where it was built. m_server is declared last,
// so the members handle() reads exist before it and outlive it.
MetricsServer::MetricsServer(const ListenAddress &address, const QByteArray &token, Page page,
                             Counted counted)
    : m_address(address), m_token(token), m_page(std::move(page)), m_counted(std::move(counted)),
      m_server(4096, {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}},
               [this](const std::shared_ptr<HttpExchange> &exchange) { handle(exchange); })
{
}

QString MetricsServer::start()
{
    return m_server.listen(m_address.host, m_address.port);
}

void MetricsServer::handle(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    HttpResponse r;
    // Access is judged before the path, so a caller without the token gets 401 for unknown paths
    // too.
    if (!m_token.isEmpty() && !bearerMatches(req.header("Authorization"), m_token)) {
        r = text(401, "Authorization: no valid token (allowed: Authorization: Bearer TOKEN)\n");
        r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    } else if (m_token.isEmpty() && !isLoopbackHost(req.header("Host"))) {
        r = text(403, "Host: not this host's loopback name (other names need a token)\n");
    } else if (req.path != "/metrics") {
        r = text(404, "no such resource (allowed: GET /metrics)\n");
    } else if (req.method != "GET") {
        r = text(405, "method not allowed (allowed: GET)\n");
        r.headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET")));
    } else {
        r = text(200, m_page());
        // Relies on text() having put Content-Type first.
        r.headers.first().second = "text/plain; version=0.0.4; charset=utf-8";
    }
    // Counted under the paths this server has; any other is "other".
    if (m_counted)
        m_counted(req.path == "/metrics" ? req.path : QByteArray(), r.status);
    // The page was rendered before this answer was counted, so a scrape shows up in the next one.
    exchange->respond(r);
}
