#pragma once
// Receives TSL UMD: v3.1 and v5.0 datagrams on a UDP port, v5.0 streams on a
// TCP port. Every display message read goes to the sink; packets are counted
// (well-formed per transport, malformed together). Hostile input costs a
// bounded amount of memory and time per event-loop turn.

#include "tools/gateway/options.h"
#include "tools/gateway/tsl.h"

#include <QObject>
#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct TslCounters {
    std::atomic<quint64> udpPackets{0};
    std::atomic<quint64> tcpPackets{0};
    std::atomic<quint64> malformed{0};
};

class TslListener : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxTcpClients = 16;

    using Sink = std::function<void(const tsl::DisplayMessage &message)>;

    TslListener(tsl::TallyField tally, TslCounters &counters, Sink sink, QObject *parent = nullptr);
    ~TslListener() override;

    // Both return an empty string on success, else what went wrong.
    QString listenUdp(const ListenAddress &address);
    QString listenTcp(const ListenAddress &address);
    quint16 udpPort() const;
    quint16 tcpPort() const;

private:
    void readDatagrams();
    void acceptClients();
    void readClient(QTcpSocket *client, tsl::StreamReader &reader);
    void take(const tsl::Packet &packet, std::atomic<quint64> &wellFormed);

    tsl::TallyField m_tally;
    TslCounters &m_counters;
    Sink m_sink;
    QUdpSocket *m_udp = nullptr;
    QTcpServer *m_tcp = nullptr;
    int m_clients = 0;
};
