#include "tools/gateway/tsllistener.h"

#include "link/datagrams.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <memory>

namespace
{

// Bytes a TCP client may have waiting in the socket's buffer; the stream
// reader itself holds at most one packet.
constexpr qint64 TcpReadBuffer = 64 * 1024;

} // namespace

TslListener::TslListener(tsl::TallyField tally, TslCounters &counters, Sink sink, QObject *parent)
    : QObject(parent), m_tally(tally), m_counters(counters), m_sink(std::move(sink))
{
}

TslListener::~TslListener() = default;

QString TslListener::listenUdp(const ListenAddress &address)
{
    m_udp = new QUdpSocket(this);
    if (!m_udp->bind(address.host, address.port, QAbstractSocket::DontShareAddress))
        return QStringLiteral("cannot receive TSL on UDP %1:%2: %3")
            .arg(address.host.toString())
            .arg(address.port)
            .arg(m_udp->errorString());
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

void TslListener::acceptClients()
{
    while (QTcpSocket *client = m_tcp->nextPendingConnection()) {
        if (m_clients >= MaxTcpClients) {
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_clients;
        client->setReadBufferSize(TcpReadBuffer);
        auto reader = std::make_shared<tsl::StreamReader>();
        connect(client, &QTcpSocket::readyRead, this,
                [this, client, reader] { readClient(client, *reader); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            --m_clients;
            client->deleteLater();
        });
    }
}

void TslListener::readClient(QTcpSocket *client, tsl::StreamReader &reader)
{
    const QByteArray bytes = client->read(TcpReadBuffer);
    reader.feed(bytes.constData(), int(bytes.size()), [this](const QByteArray &packet) {
        take(tsl::readV5(packet, m_tally), m_counters.tcpPackets);
    });
    m_counters.malformed += quint64(reader.takeMalformed());
}
