/*
 * Serves the gateway's HTTP API by turning each exchange from the HTTP server into an answer, now
 * or later. An exchange enters handle(), which serves page files and login first and lets other
 * paths through only after admitted(). Status and metrics are answered on the spot, while a
 * command is checked here and passed on through postCommand(). An event feed stays open in
 * m_feeds: a change in the shared ApiState calls feedChanged(), whose timer runs flushFeeds() to
 * send what that feed has not had. stop() has to detach the state's listener, because that
 * listener points back at this object.
 */
#include "tools/gateway/httpapi.h"

#include "tools/gateway/logline.h"

#include "device/text.h"
#include "tools/gateway/apicommand.h"
#include "tools/gateway/apistate.h"
#include "tools/gateway/commandinbox.h"
#include "tools/gateway/httpjson.h"
#include "tools/gateway/routerapi.h"
#include "tools/gateway/token.h"
#include "tools/gateway/web/webfiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace httpjson;

namespace
{

// Also the answer for /metrics while no metrics page is set, so that path then looks like an
// unknown one.
const QString NoSuchResource =
    QStringLiteral("no such resource (allowed: GET /, GET /api/v1/status, POST /api/v1/command, "
                   "GET /api/v1/events, POST /api/v1/login, POST /api/v1/logout, GET /metrics, "
                   "/api/v1/salvos, /api/v1/labels)");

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

// Builds one server-sent event. Compact JSON has no line breaks, so a single data line holds the
// whole object, and the blank line after it ends the event.
QByteArray event(const char *name, const QJsonObject &data)
{
    return QByteArray("event: ") + name + "\ndata: " + bytes(data) + "\n\n";
}

} // namespace

// One open event stream with the versions it was last brought up to. A version that differs from
// the current snapshot's means there is something to send.
struct HttpApi::Feed {
    std::shared_ptr<HttpExchange> exchange;
    quint64 statusVersion = 0;
    quint64 linkVersion = 0;
    quint64 eventVersion = 0;
};

HttpApi::HttpApi(const ListenAddress &address, const QByteArray &token,
                 const lv::FrameTarget &target, ApiState &state, CommandInbox &inbox)
    : m_address(address), m_token(token), m_target(target), m_state(state), m_inbox(inbox),
      m_failedTokens([](const QString &line) { logline::write(logline::Event::Token, line); }),
      m_server(MaxBodyBytes, DefaultHeaders,
               [this](const std::shared_ptr<HttpExchange> &exchange) { handle(exchange); })
{
    // The status code is ignored: the message alone goes into the same {"error": ...} object as
    // the API's own answers.
    m_server.setErrorBody([](int, const QString &message) { return bytes(error(message)); });
    // Feeds are written once per turn of the event loop, whatever changed.
    m_feedFlush.setSingleShot(true);
    m_feedFlush.setInterval(0);
    // HttpApi is no QObject, so the timer serves as its own context object. As a member it goes
    // when this object goes, and the connection with it.
    QObject::connect(&m_feedFlush, &QTimer::timeout, &m_feedFlush, [this] { flushFeeds(); });
    m_feedKeepAlive.setInterval(KeepAliveSeconds * 1000);
    QObject::connect(&m_feedKeepAlive, &QTimer::timeout, &m_feedKeepAlive,
                     [this] { keepFeedsAlive(); });
    // The state is held by reference and lives outside this object, so stop() must take this
    // listener out again.
    m_state.setListener([this] { feedChanged(); });
}

HttpApi::~HttpApi()
{
    // Detaches the listener, which captures this, before the members it uses are destroyed.
    stop();
}

QString HttpApi::start()
{
    return m_server.listen(m_address.host, m_address.port);
}

void HttpApi::stop()
{
    // The listener goes first: a state change while the rest shuts down could otherwise start the
    // flush timer again.
    m_state.setListener(nullptr);
    m_feedFlush.stop();
    m_feedKeepAlive.stop();
    m_server.close();
    m_feeds.clear();
}

// The order of the checks matters. Login comes before admission because a client without a cookie
// could not get one otherwise. Admission comes before the path lookup, so with a token set an
// unknown path asked without credentials gets 401, not 404.
void HttpApi::handle(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    // The page and its files hold nothing secret: with a token they load
    // without one, so that the page can ask for it.
    if (const WebFile *file = webFile(req.path)) {
        // Without a token the files still pass through admitted(), for its check of the Host
        // header.
        if (m_token.isEmpty() && !admitted(exchange))
            return;
        if (req.method != "GET") {
            exchange->respond(methodNotAllowed("GET"));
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
    // Ties an exact path to the one method it takes and the member function that answers it.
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
    // The first entry with the path decides, and a wrong method ends the search with 405. A second
    // entry for the same path would therefore never be reached; a path with two methods needs a
    // different lookup.
    for (const Route &r : routes) {
        if (req.path != r.path)
            continue;
        if (req.method != r.method) {
            // A known path asked with a method it does not take: 405 and the one it does.
            exchange->respond(methodNotAllowed(r.method));
            return;
        }
        (this->*r.serve)(exchange);
        return;
    }
    // The router API returns true when it has taken the request; otherwise, or when none is set,
    // the 404 below answers.
    if (m_router && m_router->handle(exchange))
        return;
    exchange->respond(json(404, error(NoSuchResource)));
}

// Returns whether the request may go on. On false the refusal has been sent or scheduled here, so
// callers just return and must not respond again.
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
        // The refused name is the client's own text, so it is escaped before being repeated.
        // Latin-1 gives every byte a character, whatever was sent.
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
    // The timer's lambda holds its own copies of the exchange and the refusal, which keeps both
    // until it fires. m_feedFlush is merely the context object here: stopping it does not cancel
    // the delayed answer, but destroying it does.
    if (delay.count() == 0)
        exchange->respond(refusal);
    else
        QTimer::singleShot(int(delay.count()), &m_feedFlush,
                           [exchange, refusal] { exchange->respond(refusal); });
}

// Trades the token for a session cookie. With no token configured the request must pass the Host
// check instead, and the answer says tokenNeeded is false so the page need not ask.
void HttpApi::login(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    if (m_token.isEmpty() && !admitted(exchange))
        return;
    if (req.method != "POST") {
        exchange->respond(methodNotAllowed("POST"));
        return;
    }
    // JSON only, as for commands: a page of another origin cannot send it.
    if (!isJson(req.header("Content-Type"))) {
        exchange->respond(
            wrongType(req.header("Content-Type"), QStringLiteral("application/json")));
        return;
    }
    if (m_token.isEmpty()) {
        exchange->respond(json(200, QJsonObject{{QStringLiteral("ok"), true},
                                                {QStringLiteral("tokenNeeded"), false}}));
        return;
    }
    // A body that is not JSON or not an object yields an empty object here, so it has no token
    // string and ends in the same 401 as a wrong token.
    const QJsonValue given =
        QJsonDocument::fromJson(req.body).object().value(QStringLiteral("token"));
    // The prefix makes the value look like an Authorization header, so one comparison serves both
    // ways in.
    if (!given.isString() || !bearerMatches("Bearer " + given.toString().toUtf8(), m_token)) {
        refuseToken(exchange);
        return;
    }
    exchange->respond(
        json(200, QJsonObject{{QStringLiteral("ok"), true}}, {{"Set-Cookie", m_sessions.open()}}));
}

void HttpApi::logout(const std::shared_ptr<HttpExchange> &exchange)
{
    // JSON only, as for login: a page of another port of this host is of the
    // same site, so its form would carry the cookie; it cannot send JSON.
    const HttpRequest &req = exchange->request();
    if (!isJson(req.header("Content-Type"))) {
        exchange->respond(
            wrongType(req.header("Content-Type"), QStringLiteral("application/json")));
        return;
    }
    // The answer does not depend on whether a session was found: a client admitted by its bearer
    // token, with no cookie, also gets 200 and the clearing cookie.
    m_sessions.close(req.header("Cookie"));
    exchange->respond(json(200, QJsonObject{{QStringLiteral("ok"), true}},
                           {{"Set-Cookie", LoginSessions::clearingCookie()}}));
}

void HttpApi::status(const std::shared_ptr<HttpExchange> &exchange)
{
    // One snapshot feeds both the check and the document, so the two cannot disagree.
    const ApiState::Snapshot snap = m_state.snapshot();
    if (!snap.hasStatus) {
        exchange->respond(
            json(503, errorWithLink(QStringLiteral("the device has not answered yet"), snap)));
        return;
    }
    exchange->respond(json(200, m_state.document(snap)));
}

// The request is checked before the device's state, so a malformed command gets 400 even while the
// device is offline. Past these checks postCommand() gives the answer, perhaps much later.
void HttpApi::command(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &req = exchange->request();
    if (!isJson(req.header("Content-Type"))) {
        exchange->respond(
            wrongType(req.header("Content-Type"), QStringLiteral("application/json")));
        return;
    }
    Plan plan;
    try {
        plan = planApiCommand(req.body);
    } catch (const ArgumentError &e) {
        exchange->respond(json(400, error(e.message)));
        return;
    }
    if (const auto away = deviceAway(m_state.snapshot())) {
        exchange->respond(*away);
        return;
    }
    postCommand(exchange, m_state, m_inbox, plan.frames(m_target), plan.switcherMode);
}

void HttpApi::events(const std::shared_ptr<HttpExchange> &exchange)
{
    // Takes one of the limited places. From here on it must be given back, which is the job of the
    // callback handed to startStream().
    if (!m_state.takeFeedPlace()) {
        exchange->respond(
            json(503, error(QStringLiteral("every event-feed place is taken (allowed: %1 clients)")
                                .arg(ApiState::MaxFeedClients))));
        return;
    }
    auto feed = std::make_shared<Feed>();
    feed->exchange = exchange;
    // The callback captures the state and not this, so it does not depend on this object still
    // existing.
    ApiState &state = m_state;
    exchange->startStream({{"Content-Type", "text/event-stream"}},
                          [&state] { state.releaseFeedPlace(); });
    // Data and versions come from the same snapshot. A change made after it carries another
    // version, so the next flush sends it and nothing falls in between.
    const ApiState::Snapshot snap = m_state.snapshot();
    QByteArray out;
    if (snap.hasStatus)
        out += event("status", m_state.document(snap));
    out += event("link", ApiState::linkObject(snap));
    // Events from now on; those from before are not replayed.
    feed->statusVersion = snap.statusVersion;
    feed->linkVersion = snap.linkVersion;
    feed->eventVersion = snap.eventVersion;
    // A stream that fails its first write never enters m_feeds.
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
    // The timer is left alone while it is running: three changes in one turn of the event loop
    // lead to one flush.
    if (!m_feeds.isEmpty() && !m_feedFlush.isActive())
        m_feedFlush.start();
}

void HttpApi::flushFeeds()
{
    const ApiState::Snapshot snap = m_state.snapshot();
    // The status document is built once for every feed that needs it.
    QByteArray statusEvent;
    // Walks backwards because feeds are removed on the way. With feeds 0, 1 and 2, removing 1
    // moves 2 into its place, and that one has already been served.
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
        // A feed at event version 5 with the snapshot at 7 asks for the events after 5 and is then
        // set to 7.
        if (snap.eventVersion != feed.eventVersion) {
            for (const auto &e : m_state.eventsAfter(feed.eventVersion))
                out += event(e.first.constData(), e.second);
        }
        // Set before the write is known to work; a feed whose write fails is dropped, so its
        // versions no longer matter.
        feed.statusVersion = snap.statusVersion;
        feed.linkVersion = snap.linkVersion;
        feed.eventVersion = snap.eventVersion;
        if (!feed.exchange->isOpen() || !feed.exchange->write(out))
            m_feeds.removeAt(i);
    }
}

// A line that begins with a colon is a comment in an event stream, and clients ignore it. Writing
// it also finds feeds whose client has gone.
void HttpApi::keepFeedsAlive()
{
    for (int i = int(m_feeds.size()) - 1; i >= 0; --i) {
        if (!m_feeds[i]->exchange->isOpen() || !m_feeds[i]->exchange->write(": keep-alive\n\n"))
            m_feeds.removeAt(i);
    }
    // flushFeeds() may have removed the last feed without stopping this timer; it then fires once
    // more and stops here. events() starts it again.
    if (m_feeds.isEmpty())
        m_feedKeepAlive.stop();
}
