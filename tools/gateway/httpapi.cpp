#include "tools/gateway/httpapi.h"

#include "device/framepacer.h"
#include "device/text.h"
#include "link/ipv4.h"
#include "tools/gateway/apicommand.h"
#include "tools/gateway/apistate.h"
#include "tools/gateway/commandinbox.h"
#include "tools/gateway/token.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

namespace
{

// An event feed looks for changes this often, and for a client that has gone
// (its place is then free again).
constexpr auto FeedPollStep = std::chrono::milliseconds(250);
// Frames a command may add while the queue to the device is this full: a
// client sending faster than the device takes them gets 503.
constexpr int QueueRoom = FramePacer::MaxPending / 2;
// The longest a command's request waits for its outcome: the gateway's own
// deadline (serial line, factory load) and room to spare.
constexpr int MaxCommandWaitMs = 10000;

std::string jsonBytes(const QJsonObject &object)
{
    return escapeJsonControls(QJsonDocument(object).toJson(QJsonDocument::Compact)).toStdString();
}

void reply(Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(jsonBytes(body), "application/json");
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

// The host part of a Host header: "127.0.0.1:8420", "[::1]:8420", "localhost".
QString hostName(const std::string &header)
{
    const QString h = QString::fromStdString(header).trimmed();
    if (h.startsWith(QLatin1Char('['))) {
        const int end = int(h.indexOf(QLatin1Char(']')));
        return end < 0 ? h : h.mid(1, end - 1);
    }
    const int colon = int(h.lastIndexOf(QLatin1Char(':')));
    return colon < 0 ? h : h.left(colon);
}

bool isLoopbackHost(const std::string &header)
{
    const QString host = hostName(header);
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("::1"))
        return true;
    const std::optional<quint32> v4 = lv::parseIpv4(host);
    return v4 && (*v4 >> 24) == 127;
}

bool isJson(const std::string &contentType)
{
    const QString type = QString::fromStdString(contentType).section(QLatin1Char(';'), 0, 0);
    return type.trimmed().compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0;
}

// What a client learns about an error the server itself produced.
QString statusText(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("bad request");
    case 404:
        return QStringLiteral("no such resource (allowed: GET /api/v1/status, POST "
                              "/api/v1/command, GET /api/v1/events)");
    case 413:
        return QStringLiteral("body: too long (allowed: at most %1 bytes)")
            .arg(HttpApi::MaxBodyBytes);
    case 414:
        return QStringLiteral("the request target is too long");
    default:
        return QStringLiteral("HTTP status %1").arg(status);
    }
}

std::string event(const char *name, const QJsonObject &data)
{
    return std::string("event: ") + name + "\ndata: " + jsonBytes(data) + "\n\n";
}

// One event-feed client: what it has been sent so far.
struct FeedCursor {
    bool started = false;
    quint64 statusVersion = 0;
    quint64 linkVersion = 0;
    quint64 commandVersion = 0;
};

} // namespace

HttpApi::HttpApi(const ListenAddress &address, const QByteArray &token,
                 const lv::FrameTarget &target, ApiState &state, CommandInbox &inbox)
    : m_address(address), m_token(token), m_target(target), m_state(state), m_inbox(inbox),
      m_failedTokens([](const QString &line) {
          std::fprintf(stderr, "lv4420-gateway: %s\n", line.toLocal8Bit().constData());
      }),
      m_server(std::make_unique<httplib::Server>())
{
}

HttpApi::~HttpApi()
{
    stop();
}

void HttpApi::route()
{
    httplib::Server &s = *m_server;
    s.new_task_queue = [] { return new httplib::ThreadPool(Workers); };
    s.set_payload_max_length(MaxBodyBytes);
    s.set_keep_alive_timeout(2);
    s.set_read_timeout(ReadTimeoutSeconds, 0);
    s.set_write_timeout(5, 0);
    // A second gateway on the same port must fail to start, not share it.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    s.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});

    s.set_pre_routing_handler([this](const Request &req, Response &res) {
        // Too long a body is refused first, whatever the token; the
        // connection closes, since the body is not read.
        const std::string length = req.get_header_value("Content-Length");
        if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > MaxBodyBytes) {
            reply(res, 413, error(statusText(413)));
            res.set_header("Connection", "close");
            return HandlerResponse::Handled;
        }
        // A chunked body could only be measured by reading it: the API's
        // bodies are small and sent whole, with their length.
        if (req.has_header("Transfer-Encoding")) {
            reply(res, 411,
                  error(QStringLiteral("Transfer-Encoding: not taken (allowed: a body with "
                                       "Content-Length, at most %1 bytes)")
                            .arg(MaxBodyBytes)));
            res.set_header("Connection", "close");
            return HandlerResponse::Handled;
        }
        if (!m_token.isEmpty()) {
            const QByteArray presented =
                QByteArray::fromStdString(req.get_header_value("Authorization"));
            if (!bearerMatches(presented, m_token)) {
                std::this_thread::sleep_for(m_failedTokens.failed(req.remote_addr));
                reply(res, 401,
                      error(QStringLiteral("Authorization: no valid token (allowed: "
                                           "Authorization: Bearer TOKEN)")));
                res.set_header("WWW-Authenticate", "Bearer");
                res.set_header("Connection", "close");
                return HandlerResponse::Handled;
            }
        } else if (!isLoopbackHost(req.get_header_value("Host"))) {
            reply(
                res, 403,
                error(QStringLiteral("Host: '%1' is not this host's loopback name (allowed: "
                                     "127.0.0.1, localhost; other names need a token)")
                          .arg(escapedText(QString::fromStdString(req.get_header_value("Host"))))));
            res.set_header("Connection", "close");
            return HandlerResponse::Handled;
        }
        return HandlerResponse::Unhandled;
    });

    s.set_error_handler([](const Request &, Response &res) {
        if (res.body.empty())
            reply(res, res.status, error(statusText(res.status)));
    });

    // A known path asked with a method it does not take: 405 and the one it does.
    const auto onlyAllows = [&s](const char *path, const char *allowed) {
        const auto refuse = [allowed](const Request &, Response &res) {
            res.set_header("Allow", allowed);
            reply(res, 405,
                  error(QStringLiteral("method not allowed (allowed: %1)")
                            .arg(QLatin1String(allowed))));
        };
        if (QLatin1String(allowed) != QLatin1String("GET"))
            s.Get(path, refuse);
        if (QLatin1String(allowed) != QLatin1String("POST"))
            s.Post(path, refuse);
        s.Put(path, refuse);
        s.Patch(path, refuse);
        s.Delete(path, refuse);
    };
    onlyAllows("/api/v1/status", "GET");
    onlyAllows("/api/v1/command", "POST");
    onlyAllows("/api/v1/events", "GET");

    s.Get("/api/v1/status", [this](const Request &, Response &res) {
        const ApiState::Snapshot snap = m_state.snapshot();
        if (!snap.hasStatus) {
            reply(res, 503, errorWithLink(QStringLiteral("the device has not answered yet"), snap));
            return;
        }
        reply(res, 200, m_state.document(snap));
    });

    s.Post("/api/v1/command", [this](const Request &req, Response &res) {
        if (!isJson(req.get_header_value("Content-Type"))) {
            reply(res, 415,
                  error(QStringLiteral("Content-Type: '%1' (allowed: application/json)")
                            .arg(escapedText(
                                QString::fromStdString(req.get_header_value("Content-Type"))))));
            return;
        }
        Plan plan;
        try {
            plan = planApiCommand(QByteArray::fromStdString(req.body));
        } catch (const ArgumentError &e) {
            reply(res, 400, error(e.message));
            return;
        }
        const ApiState::Snapshot snap = m_state.snapshot();
        if (snap.link == LinkMonitor::State::None || snap.link == LinkMonitor::State::Offline) {
            reply(res, 503,
                  errorWithLink(snap.link == LinkMonitor::State::None
                                    ? QStringLiteral("the device has not answered yet")
                                    : QStringLiteral("the device is offline"),
                                snap));
            return;
        }
        const QVector<QByteArray> frames = plan.frames(m_target);
        if (m_state.pendingFrames() + frames.size() > QueueRoom) {
            reply(res, 503, error(QStringLiteral("the queue to the device is full; try again")));
            return;
        }
        // ?wait=0: answered once queued (202); else once a reply shows the
        // change (200), or it did not in time (504).
        const bool wait = req.get_param_value("wait") != "0";
        const auto ticket = wait ? std::make_shared<CommandTicket>() : nullptr;
        if (!m_inbox.post(frames, plan.switcherMode, ticket)) {
            reply(res, 503, error(QStringLiteral("the gateway is stopping")));
            return;
        }
        if (!ticket) {
            reply(res, 202,
                  QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("pending"), true}});
            return;
        }
        // The gateway answers within its deadline; this wait only guards
        // against a gateway that stopped meanwhile.
        if (!ticket->wait(MaxCommandWaitMs)) {
            reply(res, 504, error(QStringLiteral("no outcome from the device in time")));
            return;
        }
        reply(res, ticket->status(), ticket->body());
    });

    s.Get("/api/v1/events", [this](const Request &, Response &res) {
        if (!m_state.takeFeedPlace()) {
            reply(res, 503,
                  error(QStringLiteral("every event-feed place is taken (allowed: %1 clients)")
                            .arg(ApiState::MaxFeedClients)));
            return;
        }
        auto cursor = std::make_shared<FeedCursor>();
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, cursor](size_t, httplib::DataSink &sink) {
                std::string out;
                if (!cursor->started) {
                    cursor->started = true;
                    const ApiState::Snapshot snap = m_state.snapshot();
                    if (snap.hasStatus)
                        out += event("status", m_state.document(snap));
                    out += event("link", ApiState::linkObject(snap));
                    // Commands from now on; outcomes from before are not replayed.
                    cursor->statusVersion = snap.statusVersion;
                    cursor->linkVersion = snap.linkVersion;
                    cursor->commandVersion = snap.commandVersion;
                    return sink.write(out.data(), out.size());
                }
                const auto keepAlive =
                    std::chrono::steady_clock::now() + std::chrono::seconds(KeepAliveSeconds);
                for (;;) {
                    const ApiState::Snapshot snap =
                        m_state.waitForChange(cursor->statusVersion, cursor->linkVersion,
                                              cursor->commandVersion, FeedPollStep);
                    if (snap.closed)
                        return false;
                    if (snap.statusVersion != cursor->statusVersion && snap.hasStatus)
                        out += event("status", m_state.document(snap));
                    if (snap.linkVersion != cursor->linkVersion)
                        out += event("link", ApiState::linkObject(snap));
                    if (snap.commandVersion != cursor->commandVersion) {
                        for (const QJsonObject &e :
                             m_state.commandEventsAfter(cursor->commandVersion))
                            out += event("command", e);
                    }
                    cursor->statusVersion = snap.statusVersion;
                    cursor->linkVersion = snap.linkVersion;
                    cursor->commandVersion = snap.commandVersion;
                    if (out.empty() && std::chrono::steady_clock::now() >= keepAlive)
                        out = ": keep-alive\n\n";
                    if (!out.empty())
                        return sink.write(out.data(), out.size());
                    if (!sink.is_writable())
                        return false; // the client has gone
                }
            },
            [this](bool) { m_state.releaseFeedPlace(); });
    });
}

QString HttpApi::start()
{
    route();
    const std::string host = m_address.host.toString().toStdString();
    int port = m_address.port;
    const bool bound = port == 0 ? (port = m_server->bind_to_any_port(host)) > 0
                                 : m_server->bind_to_port(host, port);
    if (!bound)
        return QStringLiteral("cannot serve HTTP on %1:%2: %3")
            .arg(m_address.host.toString())
            .arg(m_address.port)
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    m_port = quint16(port);
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_finished = true;
    });
    return {};
}

void HttpApi::stop()
{
    if (!m_thread.joinable())
        return;
    m_state.close();
    // stop() acts only on a running server, and must be called once: wait
    // until the thread has got that far (or has failed on its own).
    while (!m_server->is_running() && !m_finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_server->is_running())
        m_server->stop();
    m_thread.join();
}
