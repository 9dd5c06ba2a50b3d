#pragma once
// An SW-P-08 server on the gateway's thread: the router state as matrix 1,
// level 1, 16 sources x 16 destinations. Every well-formed frame is
// acknowledged (ACK) before any reply, a frame with a bad count or checksum
// refused (NAK). Interrogate is answered with a tally, connect with
// connected to every client; a route made anywhere else is told as
// connected too, a change of working mode and the device's return as a
// tally dump. Connect-on-go collects a client's group salvo (answered with
// its acknowledgement); go takes it as one salvo (go done to every client,
// with a connected for each destination) or clears it. A route that no reply
// showed in time, or one to an output another client locked, is answered
// with a connected showing the device's routing. The clients' connections
// are RouterClients'.

#include "tools/gateway/options.h"
#include "tools/gateway/routerclients.h"
#include "tools/gateway/routerstate.h"
#include "tools/gateway/swp08frames.h"

#include <QObject>
#include <map>

class Swp08Server : public QObject
{
    Q_OBJECT

public:
    Swp08Server(RouterState &router, RouterClients::Note note, QObject *parent = nullptr);
    ~Swp08Server() override;

    QString listen(const ListenAddress &address);
    quint16 port() const { return m_clients.port(); }
    int clientCount() const { return m_clients.count(); }

private:
    struct Session {
        swp08::FrameReader reader;
        std::map<int, std::map<int, int>> salvos; // salvo -> destination -> source
    };

    void read(quint64 client, const QByteArray &bytes);
    void handle(quint64 client, const swp08::Request &request);
    // Routes `routes` for `client`; false when refused (locked, device away).
    bool take(quint64 client, const QVector<RouterState::Route> &routes);
    void send(quint64 client, const QByteArray &data);
    void sendAll(const QByteArray &data);
    void sendDump(quint64 client);
    QVector<int> sources() const;

    RouterState &m_router;
    RouterClients m_clients;
    std::map<quint64, Session> m_sessions;
};
