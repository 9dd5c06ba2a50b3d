/*
 * Accepts the TCP clients of one router protocol server and passes bytes between them and whoever
 * uses its signals. accept() gives a socket an id from the router state, read() hands on raw
 * chunks without looking for message ends, and write() and broadcast() queue output. A client
 * leaves the list through its socket's disconnected signal and forget(); one over the unsent limit
 * is first only marked dropped, so that a loop over m_clients stays valid.
 */
#include "tools/gateway/routerclients.h"

#include <algorithm>

#include "tools/gateway/routerstate.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace
{

// The kernel's share of a client's unsent output: small, so that a client
// that does not read shows in the socket's own count soon.
constexpr int SocketSendBuffer = 64 * 1024;
constexpr int ReadChunk = 16 * 1024;

QString peerOf(const QTcpSocket *socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

RouterClients::RouterClients(const QString &name, RouterState &router, Note note, QObject *parent)
    : QObject(parent), m_name(name), m_router(router), m_note(std::move(note))
{
}

RouterClients::~RouterClients()
{
    // The sockets go with the server; nobody is told (the gateway is stopping).
    for (Client &c : m_clients)
        c.socket->disconnect(this);
}

QString RouterClients::listen(const ListenAddress &address)
{
    m_server = new QTcpServer(this);
    if (!m_server->listen(address.host, address.port))
        return QStringLiteral("cannot serve %1 on TCP %2:%3: %4")
            .arg(m_name, address.host.toString())
            .arg(address.port)
            .arg(m_server->errorString());
    connect(m_server, &QTcpServer::newConnection, this, &RouterClients::accept);
    return {};
}

int RouterClients::count() const
{
    return int(std::count_if(m_clients.cbegin(), m_clients.cend(),
                             [](const Client &c) { return !c.dropped; }));
}

quint16 RouterClients::port() const
{
    // Zero before listen(); after listening on port 0 it is the port the system chose.
    return m_server ? m_server->serverPort() : 0;
}

void RouterClients::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // A dropped client keeps its place until forget() erases it, so a newcomer can be refused
        // while count() is below MaxClients.
        if (m_clients.size() >= size_t(MaxClients)) {
            m_note(QStringLiteral("%1: all %2 places taken; %3 refused")
                       .arg(m_name)
                       .arg(MaxClients)
                       .arg(peerOf(socket)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SocketSendBuffer);
        socket->setReadBufferSize(ReadChunk);
        m_clients.push_back(Client{socket, m_router.newClient(), false});
        // The readyRead handler keeps this reference. That holds because a std::list element stays
        // where it is while others are added or erased.
        Client &client = m_clients.back();
        connect(socket, &QTcpSocket::readyRead, this, [this, &client] { read(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        // Told last, when the client is in the list, so a slot can already write() to this id.
        emit connected(client.id);
    }
}

void RouterClients::forget(QTcpSocket *socket)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->socket != socket)
            continue;
        const quint64 id = it->id;
        // Erased before gone() is emitted, so has() already answers false in its slots; the id was
        // copied because the element is destroyed here.
        m_clients.erase(it);
        socket->deleteLater();
        emit gone(id);
        // Its locks go with it (and every other client is told).
        m_router.clientGone(id);
        return;
    }
}

void RouterClients::read(Client &client)
{
    // A dropped client is not read any further.
    while (!client.dropped && client.socket->bytesAvailable() > 0)
        emit received(client.id, client.socket->read(ReadChunk));
}

bool RouterClients::has(quint64 client) const
{
    for (const Client &c : m_clients) {
        if (c.id == client)
            return !c.dropped;
    }
    return false;
}

void RouterClients::write(quint64 client, const QByteArray &bytes)
{
    for (Client &c : m_clients) {
        if (c.id == client)
            write(c, bytes);
    }
}

void RouterClients::broadcast(const std::function<QByteArray(quint64 client)> &bytes)
{
    for (Client &c : m_clients) {
        if (!c.dropped)
            write(c, bytes(c.id));
    }
}

void RouterClients::write(Client &client, const QByteArray &bytes)
{
    if (client.dropped || bytes.isEmpty())
        return;
    client.socket->write(bytes);
    // Counts what the socket still holds after queuing these bytes: 262144 may wait, one more
    // drops the client.
    if (client.socket->bytesToWrite() <= MaxUnsentBytes)
        return;
    client.dropped = true;
    m_note(QStringLiteral("%1: %2 does not read what it is sent (%3 bytes waiting); dropped")
               .arg(m_name, peerOf(client.socket))
               .arg(client.socket->bytesToWrite()));
    // Closed once this turn of the event loop is over: the caller may be
    // walking the clients.
    QPointer<QTcpSocket> socket = client.socket;
    // The guarded pointer is null if the socket was deleted in the meantime. Otherwise abort()
    // raises disconnected, and forget() does the removal and the signals.
    QMetaObject::invokeMethod(
        this,
        [socket] {
            if (socket)
                socket->abort();
        },
        Qt::QueuedConnection);
}
