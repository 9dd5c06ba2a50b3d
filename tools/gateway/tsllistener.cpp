#include "tools/gateway/tsllistener.h"

#include "link/datagrams.h"
#include "link/udpbind.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <memory>

namespace
{

// Bytes a TCP client may have waiting in the socket's buffer; the stream
// reader itself holds at most one packet.
constexpr qint64 TcpReadBuffer = 64 * 1024;
// Silent senders are looked for this often.
constexpr int IdleCheckMs = 250;
// A sender silent for less is not closed to make room for a new one.
constexpr qint64 MinSilentToReplaceMs = 1000;

} // namespace

TslListener::TslListener(tsl::TallyField tally, TslCounters &counters, Sink sink, QObject *parent)
    : QObject(parent), m_tally(tally), m_counters(counters), m_sink(std::move(sink))
{
}

TslListener::~TslListener() = default;

QString TslListener::listenUdp(const ListenAddress &address)
{
    m_udp = new QUdpSocket(this);
    const lv::UdpBinding binding = lv::bindUdp(*m_udp, address.host, address.port);
    if (!binding.bound())
        return QStringLiteral("cannot receive TSL on UDP %1:%2: %3")
            .arg(address.host.toString())
            .arg(address.port)
            .arg(binding.errorString);
    connect(m_udp, &QUdpSocket::readyRead, this, &TslListener::readDatagrams);
    return {};
}

QString TslListener::listenTcp(const ListenAddress &address)
{
    m_tcp = new QTcpServer(this);
    if (!m_tcp->listen(address.host, address.port))
        return QStringLiteral("cannot accept TSL on TCP %1:%2: %3")
            .arg(address.host.toString())
            .arg(address.port)
            .arg(m_tcp->errorString());
    connect(m_tcp, &QTcpServer::newConnection, this, &TslListener::acceptClients);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(IdleCheckMs);
    connect(m_idleTimer, &QTimer::timeout, this, &TslListener::closeIdleClients);
    m_idleTimer->start();
    return {};
}

quint16 TslListener::udpPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

quint16 TslListener::tcpPort() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

void TslListener::take(const tsl::Packet &packet, std::atomic<quint64> &wellFormed)
{
    if (packet.kind == tsl::Packet::Kind::Malformed) {
        ++m_counters.malformed;
        return;
    }
    ++wellFormed;
    for (const tsl::DisplayMessage &m : packet.messages)
        m_sink(m);
}

void TslListener::readDatagrams()
{
    readAllDatagrams(m_udp, [this](const QByteArray &datagram, const QHostAddress &, quint16) {
        take(tsl::readDatagram(datagram, m_tally), m_counters.udpPackets);
    });
}

QString TslListener::peerOf(const QTcpSocket *client)
{
    return QStringLiteral("%1:%2").arg(client->peerAddress().toString()).arg(client->peerPort());
}

QTcpSocket *TslListener::longestSilent(qint64 *silentMs) const
{
    QTcpSocket *found = nullptr;
    *silentMs = -1;
    for (const Client &c : m_clients) {
        if (c.heard.elapsed() > *silentMs) {
            *silentMs = c.heard.elapsed();
            found = c.socket;
        }
    }
    return found;
}

void TslListener::acceptClients()
{
    while (QTcpSocket *client = m_tcp->nextPendingConnection()) {
        if (m_clients.size() >= MaxTcpClients) {
            qint64 silentMs = 0;
            QTcpSocket *oldest = longestSilent(&silentMs);
            if (!oldest || silentMs < MinSilentToReplaceMs) {
                note(QStringLiteral("tsl tcp: all %1 places taken by senders heard within %2 ms; "
                                    "%3 refused")
                         .arg(MaxTcpClients)
                         .arg(silentMs)
                         .arg(peerOf(client)));
                client->abort();
                client->deleteLater();
                continue;
            }
            note(QStringLiteral("tsl tcp: all %1 places taken; %2, silent for %3 s, closed for "
                                "%4")
                     .arg(MaxTcpClients)
                     .arg(peerOf(oldest))
                     .arg(silentMs / 1000)
                     .arg(peerOf(client)));
            oldest->abort(); // its disconnected handler frees the place
        }
        client->setReadBufferSize(TcpReadBuffer);
        m_clients.append(Client{client, QElapsedTimer()});
        m_clients.last().heard.start();
        auto reader = std::make_shared<tsl::StreamReader>();
        connect(client, &QTcpSocket::readyRead, this,
                [this, client, reader] { readClient(client, *reader); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            for (int i = 0; i < m_clients.size(); ++i) {
                if (m_clients[i].socket == client) {
                    m_clients.removeAt(i);
                    break;
                }
            }
            client->deleteLater();
        });
    }
}

void TslListener::closeIdleClients()
{
    if (m_idleLimitMs <= 0)
        return;
    const QList<Client> clients = m_clients;
    for (const Client &c : clients) {
        if (c.heard.elapsed() < m_idleLimitMs)
            continue;
        note(QStringLiteral("tsl tcp: %1 silent for %2 s; closed")
                 .arg(peerOf(c.socket))
                 .arg(c.heard.elapsed() / 1000));
        c.socket->abort();
    }
}

void TslListener::note(const QString &line)
{
    if (m_note)
        m_note(line);
}

void TslListener::readClient(QTcpSocket *client, tsl::StreamReader &reader)
{
    for (Client &c : m_clients) {
        if (c.socket == client)
            c.heard.restart();
    }
    const QByteArray bytes = client->read(TcpReadBuffer);
    reader.feed(bytes.constData(), int(bytes.size()), [this](const QByteArray &packet) {
        take(tsl::readV5(packet, m_tally), m_counters.tcpPackets);
    });
    m_counters.malformed += quint64(reader.takeMalformed());
}
