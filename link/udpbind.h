#pragma once
// Binding a program's UDP socket, alike in every program: one port, or,
// where the program allows it, any free port when that one is in use.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>

class QUdpSocket;

namespace lv
{

// What a bind gave.
struct UdpBinding {
    quint16 port = 0;      // the port bound; 0: nothing is bound
    bool fellBack = false; // the port asked for was in use: a free one was taken
    // Why the bind failed (of the port asked for when no free one was found
    // either); UnknownSocketError and empty when bound.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QString errorString;

    bool bound() const { return port != 0; }
};

enum class WhenInUse {
    Fail,    // the port or nothing
    AnyFree, // take any free port instead
};

// Binds `socket` to `address`:`port` (0: any free port). With
// WhenInUse::AnyFree a port another program holds is replaced by any free
// one; other failures (no permission, no such address) are not. The socket
// is not shared by default: a second program on the same port must fail
// rather than take some of the datagrams.
UdpBinding bindUdp(QUdpSocket &socket, const QHostAddress &address, quint16 port,
                   WhenInUse whenInUse = WhenInUse::Fail,
                   QAbstractSocket::BindMode mode = QAbstractSocket::DontShareAddress);

} // namespace lv
