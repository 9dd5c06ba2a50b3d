#pragma once
// A Videohub Ethernet Protocol server on the gateway's thread: the router
// state as a 16 x 16 Videohub to up to 16 clients. On connect the preamble,
// the device block and, while the device is present, the labels, locks and
// routing; then only what changes, to every client. A block of routes is one
// salvo: checked whole (NAK, nothing sent), ACK, taken; a salvo a reply did
// not show in time is answered to its client with the routing the device
// reports. The clients' connections are RouterClients'.

#include "tools/gateway/options.h"
#include "tools/gateway/routerclients.h"
#include "tools/gateway/videohubblocks.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <map>

class RouterState;

class VideohubServer : public QObject
{
    Q_OBJECT

public:
    VideohubServer(RouterState &router, const QString &model, RouterClients::Note note,
                   QObject *parent = nullptr);
    ~VideohubServer() override;

    // An empty string on success, else what went wrong.
    QString listen(const ListenAddress &address);
    quint16 port() const { return m_clients.port(); }
    int clientCount() const { return m_clients.count(); }

private:
    void greet(quint64 client);
    void read(quint64 client, const QByteArray &bytes);
    void handle(quint64 client, const videohub::Block &block);
    void whenPresent(const std::function<QByteArray(quint64 client)> &bytes);

    QByteArray deviceBlock() const;
    QByteArray stateBlocks(quint64 client) const;
    QByteArray inputLabels(const QVector<int> &inputs) const;
    QByteArray outputLabels(const QVector<int> &outputs) const;
    QByteArray locks(quint64 client, const QVector<int> &outputs) const;
    QByteArray routing(const QVector<int> &outputs, bool reported = false) const;

    RouterState &m_router;
    QString m_model;
    RouterClients m_clients;
    std::map<quint64, videohub::BlockReader> m_readers;
};
