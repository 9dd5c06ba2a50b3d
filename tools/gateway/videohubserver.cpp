#include "tools/gateway/videohubserver.h"

#include "tools/gateway/routerstate.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace videohub;

namespace
{

// The kernel's share of a client's unsent output: small, so that a client
// that does not read shows in the socket's own count soon.
constexpr int SocketSendBuffer = 64 * 1024;
constexpr int ReadChunk = 16 * 1024;

QVector<int> allPorts()
{
    QVector<int> ports;
    for (int i = 0; i < Ports; ++i)
        ports.append(i);
    return ports;
}

QString peerOf(const QTcpSocket *socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

VideohubServer::VideohubServer(RouterState &router, const QString &model, Note note,
                               QObject *parent)
    : QObject(parent), m_router(router), m_model(model), m_note(std::move(note))
{
    connect(&m_router, &RouterState::presenceChanged, this, [this](bool present) {
        broadcast([this, present](const Client &c) {
            return present ? deviceBlock() + stateBlocks(c) : deviceBlock();
        });
    });
    const auto whenPresent = [this](const std::function<QByteArray(const Client &)> &bytes) {
        if (m_router.present())
            broadcast(bytes);
    };
    connect(&m_router, &RouterState::outputsRemapped, this, [this, whenPresent] {
        whenPresent(
            [this](const Client &) { return outputLabels(allPorts()) + routing(allPorts()); });
    });
    connect(&m_router, &RouterState::deviceNameChanged, this,
            [this, whenPresent] { whenPresent([this](const Client &) { return deviceBlock(); }); });
    connect(&m_router, &RouterState::routesChanged, this,
            [this, whenPresent](const QVector<int> &outputs) {
                whenPresent([this, outputs](const Client &) { return routing(outputs); });
            });
    connect(&m_router, &RouterState::outputLabelsChanged, this,
            [this, whenPresent](const QVector<int> &outputs) {
                whenPresent([this, outputs](const Client &) { return outputLabels(outputs); });
            });
    connect(&m_router, &RouterState::locksChanged, this,
            [this, whenPresent](const QVector<int> &outputs) {
                whenPresent([this, outputs](const Client &c) { return locks(c, outputs); });
            });
    // Input labels are the gateway's: shown whether the device answers or not.
    connect(&m_router, &RouterState::inputLabelsChanged, this, [this](const QVector<int> &inputs) {
        if (m_router.present())
            broadcast([this, inputs](const Client &) { return inputLabels(inputs); });
    });
}

VideohubServer::~VideohubServer()
{
    for (Client &c : m_clients) {
        c.socket->disconnect(this);
        m_router.clientGone(c.id);
    }
}

QString VideohubServer::listen(const ListenAddress &address)
{
    m_server = new QTcpServer(this);
    if (!m_server->listen(address.host, address.port))
        return QStringLiteral("cannot serve Videohub on TCP %1:%2: %3")
            .arg(address.host.toString())
            .arg(address.port)
            .arg(m_server->errorString());
    connect(m_server, &QTcpServer::newConnection, this, &VideohubServer::accept);
    return {};
}

quint16 VideohubServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void VideohubServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_clients.size() >= size_t(MaxClients)) {
            m_note(QStringLiteral("videohub: all %1 places taken; %2 refused")
                       .arg(MaxClients)
                       .arg(peerOf(socket)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SocketSendBuffer);
        socket->setReadBufferSize(ReadChunk);
        m_clients.push_back(Client{});
        Client &client = m_clients.back();
        client.socket = socket;
        client.id = m_router.newClient();
        connect(socket, &QTcpSocket::readyRead, this, [this, &client] { read(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        sendPrelude(client);
    }
}

void VideohubServer::forget(QTcpSocket *socket)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->socket != socket)
            continue;
        const quint64 id = it->id;
        m_clients.erase(it);
        socket->deleteLater();
        // Its locks go with it (and every other client is told).
        m_router.clientGone(id);
        return;
    }
}

void VideohubServer::read(Client &client)
{
    // A client that sends faster than it reads is not read further once dropped.
    while (!client.dropped && client.socket->bytesAvailable() > 0) {
        const QByteArray bytes = client.socket->read(ReadChunk);
        client.reader.feed(bytes.constData(), int(bytes.size()),
                           [this, &client](const Block &block) {
                               if (!client.dropped)
                                   handle(client, block);
                           });
    }
}

void VideohubServer::handle(Client &client, const Block &block)
{
    const Request request = readRequest(block);
    QVector<RouterState::Route> routes;
    QVector<RouterState::Label> labels;
    for (const Request::Entry &e : request.entries) {
        routes.append({e.port, e.input});
        labels.append({e.port, e.text});
    }
    switch (request.kind) {
    case Request::Kind::Ignored:
        return;
    case Request::Kind::Invalid:
        write(client, nak());
        return;
    case Request::Kind::Ping:
        write(client, ack());
        return;
    case Request::Kind::Dump: {
        QByteArray answer;
        const QString &h = request.header;
        if (h == QLatin1String(DeviceHeader))
            answer = deviceBlock();
        else if (!m_router.present())
            answer = QByteArray(); // nothing stale is shown
        else if (h == QLatin1String(InputLabelsHeader))
            answer = inputLabels(allPorts());
        else if (h == QLatin1String(OutputLabelsHeader))
            answer = outputLabels(allPorts());
        else if (h == QLatin1String(LocksHeader))
            answer = locks(client, allPorts());
        else
            answer = routing(allPorts());
        write(client, ack() + answer);
        return;
    }
    case Request::Kind::Routes: {
        if (!m_router.checkRoutes(client.id, routes).isEmpty()) {
            write(client, nak());
            return;
        }
        write(client, ack());
        // What no reply showed is answered with what the device reports.
        QPointer<QTcpSocket> socket = client.socket;
        m_router.takeRoutes(routes, [this, socket](const QVector<int> &unmet) {
            if (unmet.isEmpty() || !socket)
                return;
            for (Client &c : m_clients) {
                if (c.socket == socket)
                    write(c, routing(unmet, true));
            }
        });
        return;
    }
    case Request::Kind::InputLabels:
        if (!RouterState::checkInputLabels(labels).isEmpty()) {
            write(client, nak());
            return;
        }
        write(client, ack());
        m_router.setInputLabels(labels);
        return;
    case Request::Kind::OutputLabels:
        if (!m_router.checkOutputLabels(client.id, labels).isEmpty()) {
            write(client, nak());
            return;
        }
        write(client, ack());
        m_router.setOutputLabels(labels);
        return;
    case Request::Kind::Locks: {
        const auto change = [](char lock) {
            return lock == 'O'   ? RouterState::LockChange::Lock
                   : lock == 'U' ? RouterState::LockChange::Unlock
                                 : RouterState::LockChange::Force;
        };
        for (const Request::Entry &e : request.entries) {
            if (!m_router.canChangeLock(client.id, e.port, change(e.lock))) {
                write(client, nak());
                return;
            }
        }
        write(client, ack());
        for (const Request::Entry &e : request.entries)
            m_router.changeLock(client.id, e.port, change(e.lock));
        return;
    }
    }
}

void VideohubServer::write(Client &client, const QByteArray &bytes)
{
    if (client.dropped || bytes.isEmpty())
        return;
    client.socket->write(bytes);
    if (client.socket->bytesToWrite() <= MaxUnsentBytes)
        return;
    client.dropped = true;
    m_note(QStringLiteral("videohub: %1 does not read what it is sent (%2 bytes waiting); "
                          "dropped")
               .arg(peerOf(client.socket))
               .arg(client.socket->bytesToWrite()));
    // Closed once this turn of the event loop is over: the caller may be
    // walking the clients.
    QPointer<QTcpSocket> socket = client.socket;
    QMetaObject::invokeMethod(
        this,
        [socket] {
            if (socket)
                socket->abort();
        },
        Qt::QueuedConnection);
}

void VideohubServer::broadcast(const std::function<QByteArray(const Client &)> &bytes)
{
    for (Client &c : m_clients)
        write(c, bytes(c));
}

void VideohubServer::sendPrelude(Client &client)
{
    QByteArray out = block(PreambleHeader, {QStringLiteral("Version: 2.8")}) + deviceBlock();
    if (m_router.present())
        out += stateBlocks(client);
    write(client, out + block(EndPreludeHeader, {}));
}

QByteArray VideohubServer::deviceBlock() const
{
    if (!m_router.present())
        return block(DeviceHeader, {QStringLiteral("Device present: false")});
    return block(
        DeviceHeader,
        {QStringLiteral("Device present: true"), QStringLiteral("Model name: %1").arg(m_model),
         QStringLiteral("Friendly name: %1").arg(m_router.deviceName()),
         QStringLiteral("Video inputs: %1").arg(Ports), QStringLiteral("Video processing units: 0"),
         QStringLiteral("Video outputs: %1").arg(Ports),
         QStringLiteral("Video monitoring outputs: 0"), QStringLiteral("Serial ports: 0")});
}

QByteArray VideohubServer::stateBlocks(const Client &client) const
{
    return inputLabels(allPorts()) + outputLabels(allPorts()) + locks(client, allPorts()) +
           routing(allPorts());
}

QByteArray VideohubServer::inputLabels(const QVector<int> &inputs) const
{
    QStringList lines;
    for (const int i : inputs)
        lines << QStringLiteral("%1 %2").arg(i).arg(m_router.inputLabel(i));
    return block(InputLabelsHeader, lines);
}

QByteArray VideohubServer::outputLabels(const QVector<int> &outputs) const
{
    QStringList lines;
    for (const int o : outputs)
        lines << QStringLiteral("%1 %2").arg(o).arg(m_router.outputLabel(o));
    return block(OutputLabelsHeader, lines);
}

QByteArray VideohubServer::locks(const Client &client, const QVector<int> &outputs) const
{
    QStringList lines;
    for (const int o : outputs) {
        const quint64 owner = m_router.lockOwner(o);
        lines << QStringLiteral("%1 %2").arg(o).arg(owner == 0           ? QLatin1Char('U')
                                                    : owner == client.id ? QLatin1Char('O')
                                                                         : QLatin1Char('L'));
    }
    return block(LocksHeader, lines);
}

QByteArray VideohubServer::routing(const QVector<int> &outputs, bool reported) const
{
    QStringList lines;
    for (const int o : outputs) {
        const int input = reported ? m_router.reportedRoute(o) : m_router.route(o);
        if (input >= 0)
            lines << QStringLiteral("%1 %2").arg(o).arg(input);
    }
    return lines.isEmpty() ? QByteArray() : block(RoutingHeader, lines);
}
