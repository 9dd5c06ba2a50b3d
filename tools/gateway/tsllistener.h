#pragma once
// Receives TSL UMD: v3.1 and v5.0 datagrams on a UDP port, v5.0 streams on a
// TCP port. Every display message read goes to the sink; packets are counted
// (well-formed per transport, malformed together). Hostile input costs a
// bounded amount of memory and time per event-loop turn.

#include "tools/gateway/options.h"
#include "tools/gateway/tsl.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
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
    using Note = std::function<void(const QString &line)>;

    TslListener(tsl::TallyField tally, TslCounters &counters, Sink sink, QObject *parent = nullptr);
    ~TslListener() override;

    // Both return an empty string on success, else what went wrong.
    QString listenUdp(const ListenAddress &address);
    QString listenTcp(const ListenAddress &address);
    quint16 udpPort() const;
    quint16 tcpPort() const;
    int tcpClientCount() const { return int(m_clients.size()); }
    // A TCP sender silent for `seconds` is closed (0: never). With every
    // place taken, a new sender gets the place of the one silent longest
    // (at least a second); else it is refused. Each is told to `note`.
    void setTcpIdleLimit(int seconds) { m_idleLimitMs = qint64(seconds) * 1000; }
    void setNote(Note note) { m_note = std::move(note); }

private:
    void readDatagrams();
    void acceptClients();
    void readClient(QTcpSocket *client, tsl::StreamReader &reader);
    void closeIdleClients();
    QTcpSocket *longestSilent(qint64 *silentMs) const;
    static QString peerOf(const QTcpSocket *client);
    void note(const QString &line);
    void take(const tsl::Packet &packet, std::atomic<quint64> &wellFormed);

    tsl::TallyField m_tally;
    TslCounters &m_counters;
    Sink m_sink;
    QUdpSocket *m_udp = nullptr;
    QTcpServer *m_tcp = nullptr;
    struct Client {
        QTcpSocket *socket;
        QElapsedTimer heard; // since its last bytes
    };
    QList<Client> m_clients;
    qint64 m_idleLimitMs = 60000;
    QTimer *m_idleTimer = nullptr;
    Note m_note;
};
