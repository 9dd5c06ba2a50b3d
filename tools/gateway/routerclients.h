#pragma once
// The TCP side of a router protocol server: listens, takes up to
// MaxClients clients (a further one is refused), reads what they send and
// writes to them. Idle clients stay (router clients are long-lived); a
// client whose unsent output passes MaxUnsentBytes is dropped, so that one
// that does not read cannot hold up or exhaust the others. Each client has
// an id of the router state's, which its locks carry; its leaving is told
// to the router state.

#include "tools/gateway/options.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <list>

class QTcpServer;
class QTcpSocket;
class RouterState;

class RouterClients : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 16;
    static constexpr qint64 MaxUnsentBytes = 256 * 1024;

    using Note = std::function<void(const QString &line)>;

    // `name` starts every line told to `note` ("videohub").
    RouterClients(const QString &name, RouterState &router, Note note, QObject *parent = nullptr);
    ~RouterClients() override;

    // An empty string on success, else what went wrong.
    QString listen(const ListenAddress &address);
    quint16 port() const;
    // Clients connected and not dropped.
    int count() const;

    // Nothing happens for a client that is gone or dropped.
    void write(quint64 client, const QByteArray &bytes);
    // `bytes` may differ per client; an empty answer sends nothing.
    void broadcast(const std::function<QByteArray(quint64 client)> &bytes);
    bool has(quint64 client) const;

signals:
    void connected(quint64 client);
    // A piece of what a client sent (at most a read chunk).
    void received(quint64 client, const QByteArray &bytes);
    void gone(quint64 client);

private:
    struct Client {
        QTcpSocket *socket = nullptr;
        quint64 id = 0;
        bool dropped = false;
    };

    void accept();
    void read(Client &client);
    void forget(QTcpSocket *socket);
    void write(Client &client, const QByteArray &bytes);

    QString m_name;
    RouterState &m_router;
    Note m_note;
    QTcpServer *m_server = nullptr;
    std::list<Client> m_clients;
};
