#include "link/udpbind.h"

#include <QUdpSocket>

namespace lv
{

UdpBinding bindUdp(QUdpSocket &socket, const QHostAddress &address, quint16 port,
                   WhenInUse whenInUse, QAbstractSocket::BindMode mode)
{
    UdpBinding result;
    if (socket.bind(address, port, mode)) {
        result.port = socket.localPort();
        return result;
    }
    result.error = socket.error();
    result.errorString = socket.errorString();
    if (whenInUse == WhenInUse::AnyFree && port != 0 &&
        result.error == QAbstractSocket::AddressInUseError && socket.bind(address, 0, mode)) {
        result = UdpBinding{};
        result.port = socket.localPort();
        result.fellBack = true;
    }
    return result;
}

} // namespace lv
