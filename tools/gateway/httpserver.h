#pragma once
// A small HTTP/1.1 server on the gateway's own event loop: no thread per
// client, so a client that is slow to send, never sends, or waits for a
// command's outcome holds only its socket, never a worker the others need.
//
// Bounds: a request must be whole within RequestMs of its first byte; a
// connection waiting for its next request is closed after IdleMs; at most
// MaxConnections at once and MaxPerAddress from one address; past either, a
// new client pushes out the one (of that address) that has waited longest
// without sending anything, else the one longest in the middle of a request;
// answers in progress stay. A stream (the
// event feed) whose client stops reading is closed once MaxBacklogBytes wait
// to be sent, without slowing anyone else.

#include "tools/gateway/httprequest.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <functional>
#include <memory>

class HttpConnection;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    bool close = false; // close the connection after it
};

// One request and its answer, given once, now or later, on the server's
// thread. Copies share the exchange; if the client has gone meanwhile, the
// answer is dropped.
class HttpExchange
{
public:
    HttpExchange(HttpConnection *connection, HttpRequest request, QHostAddress peer);

    const HttpRequest &request() const { return m_request; }
    const QHostAddress &peer() const { return m_peer; }
    bool isOpen() const;
    bool answered() const { return m_answered; }

    void respond(const HttpResponse &response);
    // Answers 200 with a body that stays open (chunked), written to by
    // write(). `closed` runs once when the stream ends, whoever ends it.
    void startStream(const HttpHeaders &headers, std::function<void()> closed);
    // False (and the stream is closed) when the client has gone or is too
    // far behind.
    bool write(const QByteArray &bytes);

private:
    QPointer<HttpConnection> m_connection;
    HttpRequest m_request;
    QHostAddress m_peer;
    bool m_answered = false;
};

using HttpHandler = std::function<void(const std::shared_ptr<HttpExchange> &)>;

class HttpServer : public QObject
{
public:
    static constexpr int MaxConnections = 256;
    static constexpr int MaxPerAddress = 64;
    static constexpr int RequestMs = 10000;
    static constexpr int IdleMs = 15000;
    // After its last answer, how long a closing client may go on sending.
    static constexpr int LingerMs = 5000;
    static constexpr qint64 MaxBacklogBytes = 1024 * 1024;

    // `defaultHeaders` go with every answer; `handler` gets every request
    // that was read whole (malformed or oversized ones are answered here).
    HttpServer(int maxBodyBytes, HttpHeaders defaultHeaders, HttpHandler handler,
               QObject *parent = nullptr);
    ~HttpServer() override;

    // An empty string on success, else what went wrong.
    QString listen(const QHostAddress &host, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    // Closes the listening socket and every connection.
    void close();

    // The JSON body of an error answer the server makes itself.
    using ErrorBody = std::function<QByteArray(int status, const QString &message)>;
    void setErrorBody(ErrorBody errorBody) { m_errorBody = std::move(errorBody); }

    int connectionCount() const { return int(m_connections.size()); }

    // Told the path and status of every answer (streams: when they start).
    using Answered = std::function<void(const QByteArray &path, int status)>;
    void setAnswered(Answered answered) { m_answered = std::move(answered); }

private:
    friend class HttpConnection;
    void accept();
    void dropped(HttpConnection *connection);
    bool makeRoom(const QList<HttpConnection *> &among);

    int m_maxBody;
    HttpHeaders m_defaultHeaders;
    HttpHandler m_handler;
    ErrorBody m_errorBody;
    Answered m_answered;
    QTcpServer m_server;
    QList<HttpConnection *> m_connections;
};
