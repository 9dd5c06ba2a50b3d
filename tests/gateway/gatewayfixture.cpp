/*
 * Runs the gateway and other programs as child processes and talks to them over loopback, as an
 * HTTP client, an event stream reader and a UDP peer. Programs are started with port 0, and the
 * ports the system picks are read back from the lines they print, so a start must succeed before
 * its ports mean anything. HTTP requests and the event feed depend on the Qt event loop running
 * while they wait. The UDP relay instead has a thread of its own and can drop traffic between a
 * client and a device on demand.
 */
#include "gateway/gatewayfixture.h"

#include "device/statusjson.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "protocol/statuspayload.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gw
{

Process::~Process()
{
    // A test that fails midway leaves its child running; kill needs no cooperation from it, and
    // the wait is bounded.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// True once each prefix in waitFor begins some complete line of standard output, in whatever order
// they came; an empty list asks only that the process started. On false the child may still be
// running and is left to stop() or the destructor.
bool Process::start(const QString &program, const QStringList &arguments,
                    const QStringList &waitFor)
{
    m_out.clear();
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(10000);
    for (;;) {
        bool all = true;
        for (const QString &prefix : waitFor)
            all = all && !lineAfter(prefix).isNull();
        if (all)
            return true;
        // Tested after the lines, so output collected in the last pass still counts when the
        // process has already ended.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        m_out += m_process.readAllStandardOutput();
    }
}

QString Process::lineAfter(const QString &prefix) const
{
    // Whole lines only: the last one may still be arriving.
    const QByteArray whole = m_out.left(m_out.lastIndexOf('\n') + 1);
    for (const QByteArray &line : whole.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(prefix))
            return text.mid(prefix.size());
    }
    return QString();
}

QByteArray Process::output()
{
    m_out += m_process.readAllStandardOutput();
    return m_out;
}

// Unlike output(), this keeps nothing: a second call returns only what was written since the
// first.
QByteArray Process::errors()
{
    return m_process.readAllStandardError();
}

// Asks the child to end and gives its exit code. A child that dies from the terminate signal
// instead of handling it counts as a crash and gives -1, as does one that has to be killed after
// 10 s.
int Process::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    // The last lines, written while shutting down, are collected here so that lineAfter() can
    // still find them.
    output();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

// For a program that ends by itself: no signal is sent, and on a timeout it is left running.
int Process::finish()
{
    if (!m_process.waitForFinished(10000))
        return -1;
    output();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bool Gateway::start(quint16 devicePort, const QStringList &extra, bool waitOnline)
{
    const QStringList device{QStringLiteral("--device"),     QStringLiteral("127.0.0.1"),
                             QStringLiteral("--port"),       QString::number(devicePort),
                             QStringLiteral("--local-port"), QStringLiteral("0")};
    return startWith(device +
                         QStringList{QStringLiteral("--tsl-tcp"), QStringLiteral("127.0.0.1:0"),
                                     QStringLiteral("--heartbeat-ms"), QStringLiteral("200")} +
                         extra, // a later option wins
                     waitOnline);
}

bool Gateway::startWith(const QStringList &options, bool waitOnline)
{
    const QStringList arguments =
        QStringList{QStringLiteral("--http"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--tsl-udp"), QStringLiteral("127.0.0.1:0")} +
        options;
    // Only these lines are waited for. The TSL lines must have arrived by the time they are found,
    // or their ports read as 0.
    QStringList waitFor{QStringLiteral("http on ")};
    if (waitOnline)
        waitFor << QStringLiteral("link online");
    if (!m_process.start(QStringLiteral(GATEWAY_PATH), arguments, waitFor))
        return false;
    const auto port = [this](const QString &prefix) {
        const QString rest = m_process.lineAfter(prefix);
        return quint16(rest.section(QLatin1Char(':'), 1).section(QLatin1Char(' '), 0, 0).toUInt());
    };
    m_http = port(QStringLiteral("http on "));
    m_udp = port(QStringLiteral("tsl udp on "));
    m_tcp = port(QStringLiteral("tsl tcp on "));
    return m_http != 0;
}

QJsonObject HttpReply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QByteArray HttpReply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// Makes one request on a fresh connection and reads until the server closes it. If the connection
// fails or the header block never completes, the reply comes back as constructed, with nothing
// filled in.
HttpReply http(quint16 port, const QByteArray &method, const QByteArray &path,
               const QByteArray &body, const Headers &headers)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    HttpReply reply;
    if (!socket.waitForConnected(5000))
        return reply;
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\n";
    bool hostGiven = false;
    for (const auto &h : headers) {
        request += h.first + ": " + h.second + "\r\n";
        hostGiven = hostGiven || h.first.compare("Host", Qt::CaseInsensitive) == 0;
    }
    // A caller's own Host header replaces the default one, so a test can send a different host.
    if (!hostGiven)
        request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    request += "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    socket.write(request);
    QByteArray raw;
    const QDeadlineTimer deadline(10000);
    // The event loop runs meanwhile: a device in this process (a fake one)
    // answers while the gateway waits for it to show a command.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QEventLoop loop;
        // Wakes the loop every 50 ms even when no signal comes, so the deadline is still checked
        // against a silent server.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        loop.exec();
        raw += socket.readAll();
    }
    raw += socket.readAll();
    const int end = int(raw.indexOf("\r\n\r\n"));
    if (end < 0)
        return reply;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // "HTTP/1.1 404 Not Found" gives 404; a status line without a second word gives 0.
    reply.status = lines[0].split(' ').value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = int(lines[i].indexOf(':'));
        if (colon > 0)
            reply.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    reply.body = raw.mid(end + 4);
    return reply;
}

HttpReply command(quint16 port, const QByteArray &json, const Headers &headers)
{
    return http(port, "POST", "/api/v1/command", json,
                Headers{{"Content-Type", "application/json"}} + headers);
}

// Returns at once: the socket buffers the request until it is connected, and events arrive only
// while the event loop runs. The handler captures this object, so it must stay where it is while
// the socket lives.
void EventFeed::open(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { read(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                   "\r\n\r\n");
}

// Waits for the first "link" event, whatever its data, as the sign that the stream is delivering.
// A closed connection ends the wait early.
bool EventFeed::listen(quint16 port, int ms)
{
    open(port);
    const auto any = [](const QJsonObject &) { return true; };
    const QDeadlineTimer deadline(ms);
    while (!has("link", any) && !deadline.hasExpired() &&
           m_socket.state() != QAbstractSocket::UnconnectedState)
        QTest::qWait(10);
    return has("link", any);
}

// Called with whatever piece of the stream has arrived. Incomplete headers and chunks stay in
// m_raw and incomplete events in m_text until a later call completes them.
void EventFeed::read()
{
    m_raw += m_socket.readAll();
    if (!m_headersDone) {
        const int end = int(m_raw.indexOf("\r\n\r\n"));
        if (end < 0)
            return;
        m_status = m_raw.left(end).split(' ').value(1).toInt();
        m_raw.remove(0, end + 4);
        m_headersDone = true;
    }
    // Chunked transfer coding: a hexadecimal size line, the bytes, CRLF.
    for (;;) {
        const int lineEnd = int(m_raw.indexOf("\r\n"));
        if (lineEnd < 0)
            break;
        bool ok = false;
        const int size = m_raw.left(lineEnd).toInt(&ok, 16);
        // The chunk "5\r\nhello\r\n" has lineEnd 1 and needs 1 + 2 + 5 + 2 = 10 bytes. With fewer,
        // nothing is removed and the same size line is parsed again next time.
        if (!ok || m_raw.size() < lineEnd + 2 + size + 2)
            break;
        m_text += m_raw.mid(lineEnd + 2, size);
        m_raw.remove(0, lineEnd + 2 + size + 2);
    }
    // Events are cut from the joined text because chunk borders need not fall between them. A
    // block without an event name is dropped.
    for (int end = int(m_text.indexOf("\n\n")); end >= 0; end = int(m_text.indexOf("\n\n"))) {
        Event e;
        for (const QByteArray &line : m_text.left(end).split('\n')) {
            if (line.startsWith("event: "))
                e.name = line.mid(7);
            else if (line.startsWith("data: "))
                e.data = QJsonDocument::fromJson(line.mid(6)).object();
        }
        if (!e.name.isEmpty())
            m_events.append(e);
        m_text.remove(0, end + 2);
    }
}

// Events are only appended by read(), so passing the count seen so far as from limits the search
// to later ones.
bool EventFeed::has(const QByteArray &name, const std::function<bool(const QJsonObject &)> &test,
                    int from) const
{
    for (int i = from; i < m_events.size(); ++i) {
        if (m_events[i].name == name && test(m_events[i].data))
            return true;
    }
    return false;
}

// Asks the device directly, past the gateway, with a single read-all request that is not repeated.
// Other or unreadable frames are skipped; after 2 s without a usable reply the object is empty.
QJsonObject deviceState(quint16 port)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return {};
    socket.writeDatagram(lv::frames::readAll(lv::FrameTarget{}), QHostAddress::LocalHost, port);
    const QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() &&
            !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            continue;
        const QByteArray frame = socket.receiveDatagram().data();
        if (lv::isValidFrame(frame) && lv::isReadAllReply(frame)) {
            if (const auto status = StatusPayload::fromFrame(frame))
                return statusToJson(*status);
        }
    }
    return {};
}

CtlResult ctl(quint16 port, const QStringList &arguments)
{
    return runProcess(QStringLiteral(CTL_PATH),
                      QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1"),
                                  QStringLiteral("--port"), QString::number(port),
                                  QStringLiteral("--local-port"), QStringLiteral("0")} +
                          arguments);
}

void sendDatagram(quint16 port, const QByteArray &bytes)
{
    QUdpSocket socket;
    // A failed QCOMPARE returns from this helper only: the test is marked failed, but its caller
    // carries on.
    QCOMPARE(socket.writeDatagram(bytes, QHostAddress::LocalHost, port), qint64(bytes.size()));
}

namespace
{
// Gives a socket the caller must close, or -1. The address starts zeroed, so bind is given port 0
// and the system picks one, which getsockname then reports. Close-on-exec keeps child processes
// from inheriting the socket.
int boundLoopbackUdp(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0)
        return -1;
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    if (port)
        *port = ntohs(a.sin_port);
    return fd;
}
} // namespace

UdpRelay::~UdpRelay()
{
    // The thread is joined before the sockets are closed, since it polls them until it sees the
    // flag, at most about 50 ms later when idle. After a failed start there is no thread, but one
    // socket may be open.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : {m_front, m_back}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// Call once per object: assigning over a running std::thread ends the program. The device port is
// stored before the thread starts, as run() reads it.
bool UdpRelay::start(quint16 devicePort)
{
    m_device = devicePort;
    m_front = boundLoopbackUdp(&m_port);
    m_back = boundLoopbackUdp(nullptr);
    if (m_front < 0 || m_back < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

// Clients send to the front socket and the device sees the back one as its peer. Replies go to
// whichever client sent last, so the relay serves one client at a time.
void UdpRelay::run()
{
    sockaddr_in client{};
    bool known = false;
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    device.sin_port = htons(m_device);
    char data[4096];
    while (!m_stop) {
        pollfd fds[2] = {{m_front, POLLIN, 0}, {m_back, POLLIN, 0}};
        if (::poll(fds, 2, 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            socklen_t len = sizeof(client);
            const ssize_t n = ::recvfrom(m_front, data, sizeof(data), 0,
                                         reinterpret_cast<sockaddr *>(&client), &len);
            known = n >= 0;
            // While cut, datagrams are still received and thrown away; left in the socket they
            // would be delivered late once the link is restored.
            if (n >= 0 && !m_cut)
                ::sendto(m_back, data, size_t(n), 0, reinterpret_cast<sockaddr *>(&device),
                         sizeof(device));
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::recv(m_back, data, sizeof(data), 0);
            if (n >= 0 && known && !m_cut)
                ::sendto(m_front, data, size_t(n), 0, reinterpret_cast<sockaddr *>(&client),
                         sizeof(client));
        }
    }
}

} // namespace gw
