#include "tools/gateway/httpapi.h"

#include "tools/gateway/logline.h"

#include "device/framepacer.h"
#include "device/text.h"
#include "tools/gateway/apicommand.h"
#include "tools/gateway/apistate.h"
#include "tools/gateway/commandinbox.h"
#include "tools/gateway/token.h"
#include "tools/gateway/web/webfiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace
{

// Frames a command may add while the queue to the device is this full: a
// client sending faster than the device takes them gets 503.
constexpr int QueueRoom = FramePacer::MaxPending / 2;

QByteArray jsonBytes(const QJsonObject &object)
{
    return escapeJsonControls(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpResponse json(int status, const QJsonObject &body, HttpHeaders headers = {})
{
    HttpResponse r;
    r.status = status;
    r.headers = std::move(headers);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = jsonBytes(body);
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

bool isJson(const QByteArray &contentType)
{
    const QString type = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0);
    return type.trimmed().compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0;
}

const QString NoSuchResource =
    QStringLiteral("no such resource (allowed: GET /, GET /api/v1/status, POST /api/v1/command, "
                   "GET /api/v1/events, POST /api/v1/login, POST /api/v1/logout, GET /metrics)");

// Every answer: the page may load its own scripts, styles and data and
// nothing else, may not be framed, and sends no referrer.
const HttpHeaders DefaultHeaders = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
};

QByteArray event(const char *name, const QJsonObject &data)
{
    return QByteArray("event: ") + name + "\ndata: " + jsonBytes(data) + "\n\n";
}

} // namespace

struct HttpApi::Feed {
    std::shared_ptr<HttpExchange> exchange;
    quint64 statusVersion = 0;
    quint64 linkVersion = 0;
    quint64 commandVersion = 0;
};

HttpApi::HttpApi(const ListenAddress &address, const QByteArray &token,
                 const lv::FrameTarget &target, ApiState &state, CommandInbox &inbox)
    : m_address(address), m_token(token), m_target(target), m_state(state), m_inbox(inbox),
      m_failedTokens([](const QString &line) { logline::write(logline::Event::Token, line); }),
      m_server(MaxBodyBytes, DefaultHeaders,
               [this](const std::shared_ptr<HttpExchange> &exchange) { handle(exchange); })
{
    m_server.setErrorBody([](int, const QString &message) { return jsonBytes(error(message)); });
    // Feeds are written once per turn of the event loop, whatever changed.
    m_feedFlush.setSingleShot(true);
    m_feedFlush.setInterval(0);
    QObject::connect(&m_feedFlush, &QTimer::timeout, &m_feedFlush, [this] { flushFeeds(); });
    m_feedKeepAlive.setInterval(KeepAliveSeconds * 1000);
    QObject::connect(&m_feedKeepAlive, &QTimer::timeout, &m_feedKeepAlive,
                     [this] { keepFeedsAlive(); });
    m_state.setListener([this] { feedChanged(); });
}

HttpApi::~HttpApi()
{
    stop();
}

QString HttpApi::start()
{
    return m_server.listen(m_address.host, m_address.port);
}

void HttpApi::stop()
{
    m_state.setListener(nullptr);
    m_feedFlush.stop();
    m_feedKeepAlive.stop();
    m_server.close();
    m_feeds.clear();
}

void HttpApi::handle(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    // The page and its files hold nothing secret: with a token they load
    // without one, so that the page can ask for it.
    if (const WebFile *file = webFile(req.path)) {
        if (m_token.isEmpty() && !admitted(exchange))
            return;
        if (req.method != "GET") {
            exchange->respond(json(405, error(QStringLiteral("method not allowed (allowed: GET)")),
                                   {{"Allow", "GET"}}));
            return;
        }
        HttpResponse r;
        r.headers.append(qMakePair(QByteArray("Content-Type"), file->contentType));
        r.body = file->body;
        exchange->respond(r);
        return;
    }
    if (req.path == "/api/v1/login") {
        login(exchange);
        return;
    }
    if (!admitted(exchange))
        return;
    struct Route {
        const char *path;
        const char *method;
        void (HttpApi::*serve)(const std::shared_ptr<HttpExchange> &);
    };
    static const Route routes[] = {
        {"/api/v1/status", "GET", &HttpApi::status}, {"/api/v1/command", "POST", &HttpApi::command},
        {"/api/v1/events", "GET", &HttpApi::events}, {"/api/v1/logout", "POST", &HttpApi::logout},
        {"/metrics", "GET", &HttpApi::metrics},
    };
    for (const Route &r : routes) {
        if (req.path != r.path)
            continue;
        if (req.method != r.method) {
            // A known path asked with a method it does not take: 405 and the one it does.
            exchange->respond(json(405,
                                   error(QStringLiteral("method not allowed (allowed: %1)")
                                             .arg(QLatin1String(r.method))),
                                   {{"Allow", r.method}}));
            return;
        }
        (this->*r.serve)(exchange);
        return;
    }
    exchange->respond(json(404, error(NoSuchResource)));
}

bool HttpApi::admitted(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    if (!m_token.isEmpty()) {
        if (bearerMatches(req.header("Authorization"), m_token) ||
            m_sessions.admits(req.header("Cookie")))
            return true;
        refuseToken(exchange);
        return false;
    }
    if (!isLoopbackHost(req.header("Host"))) {
        HttpResponse refusal =
            json(403, error(QStringLiteral("Host: '%1' is not this host's loopback name (allowed: "
                                           "127.0.0.1, localhost; other names need a token)")
                                .arg(escapedText(QString::fromLatin1(req.header("Host"))))));
        refusal.close = true;
        exchange->respond(refusal);
        return false;
    }
    return true;
}

void HttpApi::refuseToken(const std::shared_ptr<HttpExchange> &exchange)
{
    HttpResponse refusal = json(401,
                                error(QStringLiteral("Authorization: no valid token (allowed: "
                                                     "Authorization: Bearer TOKEN, or the "
                                                     "page's login cookie)")),
                                {{"WWW-Authenticate", "Bearer"}});
    refusal.close = true;
    // An address that keeps guessing waits for its answer; the others are
    // served meanwhile.
    const auto delay = m_failedTokens.failed(exchange->peer().toString().toStdString());
    if (delay.count() == 0)
        exchange->respond(refusal);
    else
        QTimer::singleShot(int(delay.count()), &m_feedFlush,
                           [exchange, refusal] { exchange->respond(refusal); });
}

void HttpApi::login(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    if (m_token.isEmpty() && !admitted(exchange))
        return;
    if (req.method != "POST") {
        exchange->respond(json(405, error(QStringLiteral("method not allowed (allowed: POST)")),
                               {{"Allow", "POST"}}));
        return;
    }
    // JSON only, as for commands: a page of another origin cannot send it.
    if (!isJson(req.header("Content-Type"))) {
        exchange->respond(json(415, error(QStringLiteral("Content-Type: (allowed: "
                                                         "application/json)"))));
        return;
    }
    if (m_token.isEmpty()) {
        exchange->respond(json(200, QJsonObject{{QStringLiteral("ok"), true},
                                                {QStringLiteral("tokenNeeded"), false}}));
        return;
    }
    const QJsonValue given =
        QJsonDocument::fromJson(req.body).object().value(QStringLiteral("token"));
    if (!given.isString() || !bearerMatches("Bearer " + given.toString().toUtf8(), m_token)) {
        refuseToken(exchange);
        return;
    }
    exchange->respond(
        json(200, QJsonObject{{QStringLiteral("ok"), true}}, {{"Set-Cookie", m_sessions.open()}}));
}

void HttpApi::logout(const std::shared_ptr<HttpExchange> &exchange)
{
    m_sessions.close(exchange->request().header("Cookie"));
    exchange->respond(json(200, QJsonObject{{QStringLiteral("ok"), true}},
                           {{"Set-Cookie", LoginSessions::clearingCookie()}}));
}

void HttpApi::status(const std::shared_ptr<HttpExchange> &exchange)
{
    const ApiState::Snapshot snap = m_state.snapshot();
    if (!snap.hasStatus) {
        exchange->respond(
            json(503, errorWithLink(QStringLiteral("the device has not answered yet"), snap)));
        return;
    }
    exchange->respond(json(200, m_state.document(snap)));
}

void HttpApi::command(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    if (!isJson(req.header("Content-Type"))) {
        exchange->respond(json(
            415, error(QStringLiteral("Content-Type: '%1' (allowed: application/json)")
                           .arg(escapedText(QString::fromLatin1(req.header("Content-Type")))))));
        return;
    }
    Plan plan;
    try {
        plan = planApiCommand(req.body);
    } catch (const ArgumentError &e) {
        exchange->respond(json(400, error(e.message)));
        return;
    }
    const ApiState::Snapshot snap = m_state.snapshot();
    if (snap.link == LinkMonitor::State::None || snap.link == LinkMonitor::State::Offline) {
        exchange->respond(json(503, errorWithLink(snap.link == LinkMonitor::State::None
                                                      ? QStringLiteral("the device has not "
                                                                       "answered yet")
                                                      : QStringLiteral("the device is offline"),
                                                  snap)));
        return;
    }
    const QVector<QByteArray> frames = plan.frames(m_target);
    if (m_state.pendingFrames() + frames.size() > QueueRoom) {
        exchange->respond(
            json(503, error(QStringLiteral("the queue to the device is full; try again"))));
        return;
    }
    // ?wait=0: answered once queued (202); else once a reply shows the
    // change (200), or it did not in time (504).
    const bool wait = req.queryValue("wait") != "0";
    const auto ticket =
        wait ? std::make_shared<CommandTicket>([exchange](int status, const QJsonObject &body) {
            exchange->respond(json(status, body));
        })
             : nullptr;
    if (!m_inbox.post(frames, plan.switcherMode, ticket)) {
        exchange->respond(json(503, error(QStringLiteral("the gateway is stopping"))));
        return;
    }
    if (!ticket)
        exchange->respond(json(
            202, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("pending"), true}}));
}

void HttpApi::events(const std::shared_ptr<HttpExchange> &exchange)
{
    if (!m_state.takeFeedPlace()) {
        exchange->respond(
            json(503, error(QStringLiteral("every event-feed place is taken (allowed: %1 clients)")
                                .arg(ApiState::MaxFeedClients))));
        return;
    }
    auto feed = std::make_shared<Feed>();
    feed->exchange = exchange;
    ApiState &state = m_state;
    exchange->startStream({{"Content-Type", "text/event-stream"}},
                          [&state] { state.releaseFeedPlace(); });
    const ApiState::Snapshot snap = m_state.snapshot();
    QByteArray out;
    if (snap.hasStatus)
        out += event("status", m_state.document(snap));
    out += event("link", ApiState::linkObject(snap));
    // Commands from now on; outcomes from before are not replayed.
    feed->statusVersion = snap.statusVersion;
    feed->linkVersion = snap.linkVersion;
    feed->commandVersion = snap.commandVersion;
    if (!exchange->write(out))
        return;
    m_feeds.append(feed);
    if (!m_feedKeepAlive.isActive())
        m_feedKeepAlive.start();
}

void HttpApi::metrics(const std::shared_ptr<HttpExchange> &exchange)
{
    if (!m_metricsPage) {
        exchange->respond(json(404, error(NoSuchResource)));
        return;
    }
    HttpResponse r;
    r.headers.append(qMakePair(QByteArray("Content-Type"),
                               QByteArray("text/plain; version=0.0.4; charset=utf-8")));
    r.body = m_metricsPage();
    exchange->respond(r);
}

void HttpApi::feedChanged()
{
    if (!m_feeds.isEmpty() && !m_feedFlush.isActive())
        m_feedFlush.start();
}

void HttpApi::flushFeeds()
{
    const ApiState::Snapshot snap = m_state.snapshot();
    // The status document is built once for every feed that needs it.
    QByteArray statusEvent;
    for (int i = int(m_feeds.size()) - 1; i >= 0; --i) {
        Feed &feed = *m_feeds[i];
        QByteArray out;
        if (snap.statusVersion != feed.statusVersion && snap.hasStatus) {
            if (statusEvent.isEmpty())
                statusEvent = event("status", m_state.document(snap));
            out += statusEvent;
        }
        if (snap.linkVersion != feed.linkVersion)
            out += event("link", ApiState::linkObject(snap));
        if (snap.commandVersion != feed.commandVersion) {
            for (const QJsonObject &e : m_state.commandEventsAfter(feed.commandVersion))
                out += event("command", e);
        }
        feed.statusVersion = snap.statusVersion;
        feed.linkVersion = snap.linkVersion;
        feed.commandVersion = snap.commandVersion;
        if (!feed.exchange->isOpen() || !feed.exchange->write(out))
            m_feeds.removeAt(i);
    }
}

void HttpApi::keepFeedsAlive()
{
    for (int i = int(m_feeds.size()) - 1; i >= 0; --i) {
        if (!m_feeds[i]->exchange->isOpen() || !m_feeds[i]->exchange->write(": keep-alive\n\n"))
            m_feeds.removeAt(i);
    }
    if (m_feeds.isEmpty())
        m_feedKeepAlive.stop();
}
