#pragma once
// The HTTP/JSON API, served by cpp-httplib on threads of its own:
//     GET  /api/v1/status    the device's state, its link, the TSL counters
//     POST /api/v1/command   one controller command, queued for the device
//     GET  /api/v1/events    text/event-stream: status and link events
// Handlers read the published ApiState and post commands to the gateway's
// thread through the CommandInbox; none waits for that thread.
//
// Access: with a token, every request needs "Authorization: Bearer TOKEN"
// (else 401). Without one (loopback only), a request must name a loopback
// host in its Host header, so that a web page whose name resolves to this
// host cannot reach the API. Bodies over 64 KiB get 413 before anything
// else. No CORS headers are sent; commands need Content-Type
// application/json, which a browser cannot send to another origin without
// asking first.

#include "protocol/frames.h"
#include "tools/gateway/failedtokens.h"
#include "tools/gateway/options.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace httplib
{
class Server;
}
class ApiState;
class CommandInbox;

class HttpApi
{
public:
    static constexpr size_t MaxBodyBytes = 64 * 1024;
    // Event-feed clients each hold a worker; the rest serve the other
    // requests, and outnumber the clients that are slow to send one.
    static constexpr int Workers = 16;
    // A request's header and body must arrive within this long (each read).
    static constexpr int ReadTimeoutSeconds = 2;
    static constexpr int KeepAliveSeconds = 15;

    HttpApi(const ListenAddress &address, const QByteArray &token, const lv::FrameTarget &target,
            ApiState &state, CommandInbox &inbox);
    ~HttpApi();

    // Binds and starts serving; an empty string on success, else what went wrong.
    QString start();
    quint16 port() const { return m_port; }
    // Ends the event feeds and stops the server; returns once its threads are done.
    void stop();

private:
    void route();

    ListenAddress m_address;
    QByteArray m_token;
    lv::FrameTarget m_target;
    ApiState &m_state;
    CommandInbox &m_inbox;
    FailedTokens m_failedTokens;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    quint16 m_port = 0;
};
