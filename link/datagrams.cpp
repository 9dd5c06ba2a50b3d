#include "link/datagrams.h"

#include <QSignalBlocker>
#include <QUdpSocket>
#include <algorithm>

namespace
{

// The largest payload an IPv4 UDP datagram can carry.
constexpr int MaxDatagram = 65507;

} // namespace

int readAllDatagrams(QUdpSocket *socket, const DatagramSink &take)
{
    int read = 0;
    for (;;) {
        const bool waiting = socket->hasPendingDatagrams();
        if (!waiting && read > 0)
            return read;
        // With nothing waiting the size is unknown: room for the largest.
        const qint64 size = waiting ? socket->pendingDatagramSize() : MaxDatagram;
        QByteArray datagram(int(std::clamp<qint64>(size, 1, MaxDatagram)), '\0');
        QHostAddress sender;
        quint16 port = 0;
        // With nothing waiting, "no datagram available" is the expected
        // answer, not a fault of the socket's to report.
        QSignalBlocker quiet(socket);
        if (waiting)
            quiet.unblock();
        const qint64 got = socket->readDatagram(datagram.data(), datagram.size(), &sender, &port);
        if (got < 0)
            return read;
        ++read;
        datagram.truncate(int(got));
        take(datagram, sender, port);
    }
}
