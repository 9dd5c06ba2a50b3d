/*
 * Serves HTTP/1.x over Qt sockets without blocking: accept() wraps a new socket in an
 * HttpConnection, which gathers bytes in a buffer, lets HttpRequestReader cut requests from them
 * and passes each to the handler as an HttpExchange. The answer comes back through that exchange,
 * at once or later, and the connection then reads on, streams or closes. The state decides what a
 * connection may do at a given moment, and one timer serves the idle, request and closing limits
 * in turn. The server's list holds the admitted connections; a connection leaves it through
 * dropped(), makeRoom() or close().
 */
#include "tools/gateway/httpserver.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <sys/socket.h>
#include <utility>

namespace
{

QByteArray reason(int status)
{
    struct Reason {
        int status;
        const char *text;
    };
    static const Reason reasons[] = {
        {200, "OK"},
        {202, "Accepted"},
        {204, "No Content"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {411, "Length Required"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    };
    for (const Reason &r : reasons) {
        if (r.status == status)
            return r.text;
    }
    // A code missing from the table still gets a phrase, so the status line keeps its three parts.
    return "Status";
}

// Milliseconds since the first call, which itself gives about 0. Only the order of two values
// matters here: makeRoom() compares them to find who has waited longest.
qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

// One client's socket: reads requests one at a time, hands each to the
// server's handler and writes its answer; while an answer is awaited, what
// the client sends next waits in the buffer.
class HttpConnection : public QObject
{
public:
    // Busy means one request is with the handler and no answer has begun; respond() and
    // startStream() work only then. Closing still reads from the socket but drops what comes.
    enum class State { Reading, Busy, Streaming, Closing };

    HttpConnection(QTcpSocket *socket, HttpServer *server)
        : QObject(server), m_socket(socket), m_server(server), m_reader(server->m_maxBody)
    {
        m_socket->setParent(this);
        m_peer = m_socket->peerAddress();
        // An IPv4 client on a dual-stack port appears as an IPv4-mapped IPv6 address. It is
        // reduced to plain IPv4 so that accept() counts both forms as one peer.
        bool isV4 = false;
        const quint32 v4 = m_peer.toIPv4Address(&isV4);
        if (isV4)
            m_peer = QHostAddress(v4);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &HttpConnection::timedOut);
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readSome);
        connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::gone);
        connect(m_socket, &QTcpSocket::errorOccurred, this, &HttpConnection::gone);
        waitForRequest();
    }

    // Covers a connection deleted outright by makeRoom() or close(): the stream's owner still
    // hears that it ended.
    ~HttpConnection() override { endStream(); }

    State state() const { return m_state; }
    qint64 waitingSince() const { return m_waitingSince; }
    const QHostAddress &peer() const { return m_peer; }
    bool started() const { return m_reader.started(); }

    void respond(const HttpResponse &response, const HttpRequest &request)
    {
        if (m_state != State::Busy)
            return;
        if (m_server->m_answered)
            m_server->m_answered(request.path, response.status);
        // Either side can ask for the close: the handler through the response, or the client
        // through its version and Connection field.
        const bool close = response.close || !request.keepAlive();
        QByteArray out = head(response.status, response.headers, request);
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        else if (request.minorVersion == 0)
            out += "Connection: keep-alive\r\n";
        out += "\r\n";
        out += response.body;
        if (!send(out))
            return;
        if (close) {
            shutDown();
            return;
        }
        // Answered from inside process(), the loop there takes the next request, so a run of
        // requests sent together does not nest calls. Answered later, that loop has ended, and
        // requests already in m_buffer would wait for a new readyRead unless process() ran here.
        waitForRequest();
        if (!m_processing)
            process();
    }

    void startStream(const HttpHeaders &headers, const HttpRequest &request,
                     std::function<void()> closed)
    {
        if (m_state != State::Busy)
            return;
        if (m_server->m_answered)
            m_server->m_answered(request.path, 200);
        // HTTP/1.0 has no chunked coding, so there the body ends when the connection does.
        m_chunked = request.minorVersion >= 1;
        // Stored before the header is sent: if send() aborts the connection, endStream() finds the
        // callback and runs it.
        m_streamClosed = std::move(closed);
        m_state = State::Streaming;
        QByteArray out = head(200, headers, request);
        out += m_chunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n";
        out += "\r\n";
        send(out);
    }

    bool write(const QByteArray &bytes)
    {
        if (m_state != State::Streaming)
            return false;
        // An empty chunk would be sent as size 0, which marks the end of a chunked body.
        if (bytes.isEmpty())
            return true;
        // The chunk size is in hexadecimal: 26 bytes go out as "1a", a line break, the bytes and
        // another line break.
        return send(m_chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n"
                              : bytes);
    }

private:
    // Leaves the header block open: the caller adds the fields that frame the body, then the blank
    // line.
    QByteArray head(int status, const HttpHeaders &headers, const HttpRequest &request) const
    {
        QByteArray out = (request.minorVersion == 0 ? "HTTP/1.0 " : "HTTP/1.1 ") +
                         QByteArray::number(status) + ' ' + reason(status) + "\r\n";
        for (const auto &h : m_server->m_defaultHeaders)
            out += h.first + ": " + h.second + "\r\n";
        for (const auto &h : headers)
            out += h.first + ": " + h.second + "\r\n";
        return out;
    }

    // False when the client is too far behind (it is then closed).
    bool send(const QByteArray &bytes)
    {
        if (m_state == State::Closing)
            return false;
        m_socket->write(bytes);
        // Measured after queuing, and for ordinary answers as well as streams.
        if (m_socket->bytesToWrite() > HttpServer::MaxBacklogBytes) {
            abort();
            return false;
        }
        return true;
    }

    // Leaves m_buffer alone, since it may already hold the next request. The waiting time counts
    // from here, not from the request's first byte.
    void waitForRequest()
    {
        m_state = State::Reading;
        m_reader.reset();
        m_waitingSince = nowMs();
        m_timer.start(HttpServer::IdleMs);
    }

    void readSome()
    {
        // Read in every state, so that bytes from a streaming or closing client are taken off the
        // socket instead of piling up.
        const QByteArray bytes = m_socket->readAll();
        if (m_state == State::Closing)
            return;
        // A streaming client has nothing more to say; one waiting for an
        // answer may send its next request, within bounds.
        if (m_state == State::Streaming)
            return;
        // While Busy the bytes only collect. With a body limit of 1000, 16384 + 1000 = 17384 bytes
        // may stay buffered; one more aborts the connection.
        m_buffer += bytes;
        if (m_state == State::Reading)
            process();
        // What is left is the start of requests not read yet: bounded.
        if (m_state != State::Closing &&
            m_buffer.size() > HttpRequestReader::MaxHeaderBytes + m_server->m_maxBody)
            abort();
    }

    void process()
    {
        m_processing = true;
        // Goes round again only if the handler answered at once and the connection stays open. A
        // handler that keeps the exchange leaves the state Busy, which ends the loop.
        while (m_state == State::Reading) {
            const bool started = m_reader.started();
            const HttpRequestReader::Result result = m_reader.read(m_buffer);
            // The switch from the idle limit to the request limit happens once per request, at its
            // first byte. Later bytes do not restart the timer, so sending slowly gains no time.
            if (!started && m_reader.started())
                m_timer.start(HttpServer::RequestMs);
            if (result == HttpRequestReader::Result::NeedMore)
                break;
            // No limit runs while the handler works or a stream is open.
            m_timer.stop();
            if (result == HttpRequestReader::Result::Failed) {
                fail(m_reader.errorStatus(), m_reader.errorText());
                break;
            }
            // Set before the handler runs, because it may answer before it returns. The exchange
            // gets its own copy of the request, as m_reader is reset for the next one.
            m_state = State::Busy;
            const auto exchange = std::make_shared<HttpExchange>(this, m_reader.request(), m_peer);
            m_server->m_handler(exchange);
        }
        m_processing = false;
    }

    // Answers an error the server found itself and closes: what follows on
    // the stream cannot be trusted to start a request.
    void fail(int status, const QString &message)
    {
        // respond() acts only in Busy, while a timeout or a parse error arrives in Reading. The
        // blank request below means m_answered is told an empty path.
        m_state = State::Busy;
        HttpRequest request;
        request.minorVersion = 1;
        HttpResponse response;
        response.status = status;
        response.close = true;
        response.headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        response.body =
            m_server->m_errorBody ? m_server->m_errorBody(status, message) : message.toUtf8();
        respond(response, request);
    }

    // What the timeout means depends on the state: the linger time is over, a request is
    // incomplete (408), or an idle connection closes without an answer.
    void timedOut()
    {
        if (m_state == State::Closing) {
            abort(); // a client that neither takes its last answer nor closes
            return;
        }
        if (m_state == State::Reading && m_reader.started())
            fail(408, QStringLiteral("the request did not arrive whole in time"));
        else
            shutDown();
    }

    // Ends the connection once the last answer is out. Only the sending
    // half is closed at first: a client still sending (a body that was
    // refused) would otherwise get a reset that can destroy the answer
    // before it reads it. What it sends meanwhile is read and dropped.
    void shutDown()
    {
        if (m_state == State::Closing)
            return;
        m_state = State::Closing;
        m_timer.start(HttpServer::LingerMs);
        m_buffer.clear();
        endStream();
        // Flushing may empty the queue at once, and then no further bytesWritten would come; hence
        // the direct check before connecting to the signal.
        m_socket->flush();
        if (m_socket->bytesToWrite() == 0)
            closeSending();
        else
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                if (m_socket->bytesToWrite() == 0)
                    closeSending();
            });
    }

    // QTcpSocket cannot close one direction alone, so this goes to the descriptor. The client sees
    // the end of the stream and can close its side, which leads to gone(); otherwise the linger
    // timer aborts.
    void closeSending()
    {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    }

    void abort()
    {
        m_state = State::Closing;
        endStream();
        m_socket->abort();
        // The socket's own signals may have called gone() already. A second call does no harm,
        // since dropped() acts only on a connection still listed.
        gone();
    }

    void gone()
    {
        m_state = State::Closing;
        m_timer.stop();
        endStream();
        if (m_server)
            m_server->dropped(this);
    }

    void endStream()
    {
        // The callback is taken out before it is called, so it runs once even if it leads back
        // here or several closing paths follow each other.
        if (auto closed = std::exchange(m_streamClosed, nullptr))
            closed();
    }

    QTcpSocket *m_socket;
    HttpServer *m_server;
    QHostAddress m_peer;
    HttpRequestReader m_reader;
    QByteArray m_buffer;
    QTimer m_timer;
    State m_state = State::Reading;
    qint64 m_waitingSince = 0;
    bool m_processing = false;
    bool m_chunked = true;
    std::function<void()> m_streamClosed;
};

HttpExchange::HttpExchange(HttpConnection *connection, HttpRequest request, QHostAddress peer)
    : m_connection(connection), m_request(std::move(request)), m_peer(std::move(peer))
{
}

// Closing counts as gone, because the object itself may live on for the linger time.
bool HttpExchange::isOpen() const
{
    const auto *c = static_cast<const HttpConnection *>(m_connection.data());
    return c && c->state() != HttpConnection::State::Closing;
}

void HttpExchange::respond(const HttpResponse &response)
{
    // The first respond() or startStream() wins, and uses up the exchange even when the client has
    // gone.
    if (std::exchange(m_answered, true))
        return;
    if (auto *c = static_cast<HttpConnection *>(m_connection.data()))
        c->respond(response, m_request);
}

// With the connection already deleted, `closed` runs before this returns, so the caller must have
// its state ready beforehand.
void HttpExchange::startStream(const HttpHeaders &headers, std::function<void()> closed)
{
    if (std::exchange(m_answered, true))
        return;
    if (auto *c = static_cast<HttpConnection *>(m_connection.data()))
        c->startStream(headers, m_request, std::move(closed));
    else if (closed)
        closed();
}

bool HttpExchange::write(const QByteArray &bytes)
{
    auto *c = static_cast<HttpConnection *>(m_connection.data());
    return c && c->write(bytes);
}

HttpServer::HttpServer(int maxBodyBytes, HttpHeaders defaultHeaders, HttpHandler handler,
                       QObject *parent)
    : QObject(parent), m_maxBody(maxBodyBytes), m_defaultHeaders(std::move(defaultHeaders)),
      m_handler(std::move(handler))
{
    m_server.setMaxPendingConnections(64);
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    // Needed here: connections are the server's children, and QObject's destructor would delete
    // them only after the members they use are gone.
    close();
}

// Port 0 lets the system choose a free port, which port() then reports.
QString HttpServer::listen(const QHostAddress &host, quint16 port)
{
    if (!m_server.listen(host, port))
        return QStringLiteral("cannot serve HTTP on %1:%2: %3")
            .arg(host.toString())
            .arg(port)
            .arg(m_server.errorString());
    return {};
}

void HttpServer::close()
{
    m_server.close();
    // The list is emptied first, so a dropped() call during the deletions finds nothing and cannot
    // change the list being walked.
    const QList<HttpConnection *> connections = std::exchange(m_connections, {});
    for (HttpConnection *c : connections)
        delete c;
}

void HttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, this);
        // One address may not crowd out the others: past its share, its own
        // longest-idle connection makes room.
        QList<HttpConnection *> same;
        for (HttpConnection *c : std::as_const(m_connections)) {
            if (c->peer() == connection->peer())
                same.append(c);
        }
        // The address's share comes first: with 64 already open, its 65th must replace one of
        // those 64, even if the server has room. Either branch frees one place before the append,
        // so the list never passes MaxConnections.
        const bool room = same.size() >= MaxPerAddress             ? makeRoom(same)
                          : m_connections.size() >= MaxConnections ? makeRoom(m_connections)
                                                                   : true;
        if (!room) {
            delete connection;
            continue;
        }
        m_connections.append(connection);
    }
}

bool HttpServer::makeRoom(const QList<HttpConnection *> &among)
{
    // The client that has waited longest without sending anything goes;
    // failing that, the one longest in the middle of sending a request.
    // Answers in progress and streams stay.
    HttpConnection *oldest = nullptr;
    // Pairs compare by their first part, and false sorts before true: an idle client (false, 900)
    // goes before one in mid-request (true, 100), though the latter has waited longer.
    const auto key = [](const HttpConnection *c) {
        return std::make_pair(c->started(), c->waitingSince());
    };
    for (HttpConnection *c : among) {
        if (c->state() == HttpConnection::State::Reading && (!oldest || key(c) < key(oldest)))
            oldest = c;
    }
    // All of them are busy, streaming or closing, so the newcomer is turned away.
    if (!oldest)
        return false;
    m_connections.removeOne(oldest);
    delete oldest;
    return true;
}

void HttpServer::dropped(HttpConnection *connection)
{
    // Deletion is deferred because the caller is a method of this same connection, still running.
    if (m_connections.removeOne(connection))
        connection->deleteLater();
}
