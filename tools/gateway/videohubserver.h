#pragma once
// A Videohub Ethernet Protocol server on the gateway's thread: the router
// state as a 16 x 16 Videohub to up to 16 clients. On connect the preamble,
// the device block and, while the device is present, the labels, locks and
// routing; then only what changes, to every client. A block of routes is one
// salvo: checked whole (NAK, nothing sent), ACK, taken; a salvo a reply did
// not show in time is answered to its client with the routing the device
// reports. Idle clients stay; a client whose unsent output passes
// MaxUnsentBytes is dropped, so that it cannot hold the others up.

#include "tools/gateway/options.h"
#include "tools/gateway/videohubblocks.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <list>

class QTcpServer;
class QTcpSocket;
class RouterState;

class VideohubServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 16;
    static constexpr qint64 MaxUnsentBytes = 256 * 1024;

    using Note = std::function<void(const QString &line)>;

    VideohubServer(RouterState &router, const QString &model, Note note, QObject *parent = nullptr);
    ~VideohubServer() override;

    // An empty string on success, else what went wrong.
    QString listen(const ListenAddress &address);
    quint16 port() const;

private:
    struct Client {
        QTcpSocket *socket = nullptr;
        quint64 id = 0;
        videohub::BlockReader reader;
        bool dropped = false;
    };

    void accept();
    void read(Client &client);
    void handle(Client &client, const videohub::Block &block);
    void write(Client &client, const QByteArray &bytes);
    void forget(QTcpSocket *socket);
    // To every client; `bytes` may differ per client (locks).
    void broadcast(const std::function<QByteArray(const Client &)> &bytes);
    void sendPrelude(Client &client);

    QByteArray deviceBlock() const;
    QByteArray stateBlocks(const Client &client) const;
    QByteArray inputLabels(const QVector<int> &inputs) const;
    QByteArray outputLabels(const QVector<int> &outputs) const;
    QByteArray locks(const Client &client, const QVector<int> &outputs) const;
    QByteArray routing(const QVector<int> &outputs, bool reported = false) const;

    RouterState &m_router;
    QString m_model;
    Note m_note;
    QTcpServer *m_server = nullptr;
    std::list<Client> m_clients;
};
