// Reading UDP sockets: bursts far larger than the socket's buffer, empty and
// maximal datagrams, and read notifications that find nothing, after which
// the next datagram must still be read. Once through the shared reader, once
// through each socket of the link objects.

#include "link/datagrams.h"
#include "link/fourscren.h"
#include "link/frame.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "support/readnotification.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <functional>

// What happens to a socket before the probe is sent to it.
enum class Before { Bursts, Oddities, StaleNotification, StaleThenBursts };
// Lets the enum travel in a QVariant, which is how a test data column stores it and QFETCH gets it
// back.
Q_DECLARE_METATYPE(Before)

namespace
{

// Four bursts of 1,000 datagrams back to back, far more than a socket holds.
void sendBursts(QUdpSocket &from, quint16 port, const QByteArray &datagram)
{
    // No event loop runs between the 4,000 writes, so a receiving socket in this thread reads
    // nothing until they are done. Write results are ignored because losing datagrams is expected
    // here.
    for (int burst = 0; burst < 4; ++burst) {
        for (int i = 0; i < 1000; ++i)
            from.writeDatagram(datagram, QHostAddress::LocalHost, port);
    }
}

void addRows()
{
    QTest::addColumn<Before>("before");
    QTest::newRow("four bursts of 1000") << Before::Bursts;
    QTest::newRow("empty and maximal datagrams") << Before::Oddities;
    QTest::newRow("a notification that finds nothing") << Before::StaleNotification;
    QTest::newRow("nothing found, then bursts") << Before::StaleThenBursts;
}

// Puts `socket` (bound to 127.0.0.1) through `before` with datagrams from
// `from`; `noise` is what the bursts carry.
bool prepare(Before before, QUdpSocket &socket, QUdpSocket &from, const QByteArray &noise)
{
    const quint16 port = socket.localPort();
    // Runs before anything is sent, so the notification really finds an empty socket. A failure is
    // returned, and the caller's QVERIFY then ends the test.
    if (before == Before::StaleNotification || before == Before::StaleThenBursts) {
        if (!notifyRead(socket))
            return false;
    }
    if (before == Before::Bursts || before == Before::StaleThenBursts)
        sendBursts(from, port, noise);
    if (before == Before::Oddities) {
        from.writeDatagram(QByteArray(), QHostAddress::LocalHost, port);
        // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of
        // UDP header. The empty datagrams on both sides check that size zero is not taken for the
        // end of the queue.
        from.writeDatagram(QByteArray(65507, '\x6C'), QHostAddress::LocalHost, port);
        from.writeDatagram(QByteArray(), QHostAddress::LocalHost, port);
    }
    return true;
}

// Frames from here differ by layout, so a probe with layout 4 can be told from noise with layout
// 1.
QByteArray statusWithLayout(int layout)
{
    StatusPayload status;
    status.layoutModeCode = quint8(layout);
    return status.toFrame(1);
}

} // namespace

class TstDatagrams : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls the _data slot first, then runs the slot of the same name once for each row.
    void sharedReader_data() { addRows(); }
    void sharedReader();
    void commandSocket_data() { addRows(); }
    void commandSocket();
    void discoverySocket_data() { addRows(); }
    void discoverySocket();
};

void TstDatagrams::sharedReader()
{
    QFETCH(Before, before);
    QUdpSocket socket, sender;
    QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
    QList<QByteArray> read;
    connect(&socket, &QUdpSocket::readyRead, this, [&] {
        readAllDatagrams(&socket, [&](const QByteArray &d, const QHostAddress &from, quint16 port) {
            // A failed QCOMPARE leaves only this inner lambda: the datagram is not appended and
            // the test is marked as failed.
            QCOMPARE(from, QHostAddress(QHostAddress::LocalHost));
            QCOMPARE(port, sender.localPort());
            read.append(d);
        });
    });
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    QVERIFY(prepare(before, socket, sender, QByteArray(40, 'n')));
    // Only this row has an exact count to check; bursts may lose any number of datagrams.
    if (before == Before::Oddities) {
        QTRY_COMPARE(read.size(), 3);
        QCOMPARE(read[0], QByteArray());
        QCOMPARE(read[1].size(), 65507);
    }
    // Whatever came before, the probe is read.
    QTest::qWait(50);
    // Sent after the wait has run the event loop, so that the backlog can drain and the probe is
    // not dropped at a full buffer.
    sender.writeDatagram("PROBE", QHostAddress::LocalHost, socket.localPort());
    QTRY_VERIFY_WITH_TIMEOUT(!read.isEmpty() && read.last() == "PROBE", 10000);
}

void TstDatagrams::commandSocket()
{
    QFETCH(Before, before);
    LinkEndpoints endpoints;
    // Port 0 lets the system pick a free port; commandPort() is then used to find the matching
    // socket among the link's children.
    endpoints.localPort = 0;
    LVX4420_workdata link(nullptr, endpoints);
    link.setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
    QUdpSocket *socket = nullptr;
    for (QUdpSocket *s : link.findChildren<QUdpSocket *>()) {
        if (s->localPort() == link.commandPort())
            socket = s;
    }
    QVERIFY(socket);
    QSignalSpy reports(&link, &LVX4420_workdata::on_signals_Data);

    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    QVERIFY(prepare(before, *socket, device, statusWithLayout(1)));
    QTest::qWait(50);
    const QByteArray probe = statusWithLayout(4);
    device.writeDatagram(probe, QHostAddress::LocalHost, link.commandPort());
    // The empty check must come first, since last() needs a non-empty list.
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.last().at(0).toByteArray() == probe,
                             10000);
}

void TstDatagrams::discoverySocket()
{
    QFETCH(Before, before);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    LinkEndpoints endpoints;
    // The request goes to the test's own device socket, and its sender port then identifies the
    // discovery socket.
    endpoints.broadcastAddress = QHostAddress::LocalHost;
    endpoints.devicePort = device.localPort();
    endpoints.localPort = 0;
    FourScren link(nullptr, endpoints);
    link.sendBroadcast(1);
    QTRY_VERIFY(device.hasPendingDatagrams());
    const QNetworkDatagram request = device.receiveDatagram();
    QUdpSocket *socket = nullptr;
    for (QUdpSocket *s : link.findChildren<QUdpSocket *>()) {
        if (s->localPort() == request.senderPort())
            socket = s;
    }
    QVERIFY(socket);

    // Noise with a frame header: the reader works through every datagram.
    QVERIFY(prepare(before, *socket, device, QByteArray::fromHex("a56c1400") + QByteArray(16, 0)));
    QTest::qWait(50);
    const QByteArray probe =
        lv::makeFrame(0xA1, 0xFF, 1, 0xFF, QByteArray(1, '\0') + QByteArray("PROBE-x-y"));
    device.writeDatagram(probe, QHostAddress::LocalHost, socket->localPort());
    // Exactly one entry also shows that no noise datagram was stored as a device.
    QTRY_COMPARE_WITH_TIMEOUT(link.deviceCount(), 1, 10000);
    QCOMPARE(link.device(0).nameBytes(), QByteArray("PROBE"));
}

QTEST_GUILESS_MAIN(TstDatagrams)
#include "tst_datagrams.moc"
