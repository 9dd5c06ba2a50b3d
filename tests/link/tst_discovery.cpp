// Discovery: the request, the reading of answers into the device table, and
// both transports (UDP on 127.0.0.1, a pseudo-terminal as serial port).

#include "link/fourscren.h"
#include "link/frame.h"
#include "protocol/statuspayload.h"
#include "support/pty.h"

#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace
{

// A discovery answer: body byte 17, then the text from byte 18 on.
QByteArray answer(const QByteArray &text, quint8 a1 = 0xA1, quint8 a2 = 0xFF)
{
    return lv::makeFrame(a1, a2, 1, 0xFF, QByteArray(1, '\0') + text);
}

LinkEndpoints loopback(quint16 devicePort)
{
    LinkEndpoints ep;
    ep.broadcastAddress = QHostAddress::LocalHost;
    ep.devicePort = devicePort;
    ep.localPort = 0;
    return ep;
}

} // namespace

class TstDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void sameDeviceTwiceKeepsOneRow();
    void tableHoldsAtMost128();
    void requestEmptiesTable();
    void overUdp();
    void answersBelongToTheirSender();
    void overPty();
};

void TstDiscovery::answers_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("name ABC") << answer("ABC-x-y") << true << QByteArray("ABC");
    QTest::newRow("empty name") << answer("-x-y") << true << QByteArray();
    QTest::newRow("one dash only") << answer("ABC-xy") << false << QByteArray();
    QTest::newRow("no dash") << answer("ABC") << false << QByteArray();
    // A frame of status-report size is a report, whatever dashes it holds.
    const QByteArray text = "CAM-1-2";
    QTest::newRow("777 bytes") << answer(text + QByteArray(777 - 21 - text.size(), ' ')) << true
                               << QByteArray("CAM");
    QTest::newRow("778 bytes: a status report")
        << answer(text + QByteArray(778 - 21 - text.size(), ' ')) << false << QByteArray();
    QTest::newRow("wrong address") << answer("ABC-x-y", 0x81, 0xFF) << false << QByteArray();
    QTest::newRow("wrong second address") << answer("ABC-x-y", 0xA1, 0x00) << false << QByteArray();
    QTest::newRow("name cut to 22 bytes")
        << answer(QByteArray(30, 'N') + "-a-b") << true << QByteArray(22, 'N');
    QTest::newRow("dash in body byte 17 is not text")
        << lv::makeFrame(0xA1, 0xFF, 1, 0xFF, QByteArray("-QUAD-x")) << false << QByteArray();

    // Frame length 45 (0x2D): the length byte is not part of the text.
    const QByteArray name45 = "QUAD SPLIT";
    const QByteArray text45 = name45 + "-" + QByteArray(45 - 20 - 1 - 11 - 1, 'v') + "-";
    QTest::newRow("length 45") << answer(text45) << true << name45;

    // A checksum byte 0x2D is not part of the text either: vary the last
    // text byte until the checksum's low byte is '-'.
    for (int k = 0; k < 256; ++k) {
        const QByteArray f = answer(QByteArray("CAM") + "-1-" + char(k));
        if (f.at(f.size() - 3) == '-') {
            QTest::newRow("checksum holds a dash") << f << true << QByteArray("CAM");
            break;
        }
    }
}

void TstDiscovery::answers()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, stored);
    QFETCH(QByteArray, name);

    FourScren link(nullptr, loopback(9));
    QSignalSpy spy(&link, &FourScren::sigend_datapack);
    link.storeDevice(frame, QHostAddress("192.168.7.9"));
    QCOMPARE(link.deviceCount(), stored ? 1 : 0);
    QCOMPARE(spy.count(), stored ? 1 : 0);
    if (stored) {
        const DeviceEntry &e = link.device(0);
        QCOMPARE(e.nameBytes(), name);
        QCOMPARE(e.nameLast, int(name.size()) - 1);
        QCOMPARE(e.ip, QHostAddress("192.168.7.9").toIPv4Address());
        QCOMPARE(int(e.address1), 0xA1);
        QCOMPARE(int(e.address2), 0xFF);
    }
}

void TstDiscovery::sameDeviceTwiceKeepsOneRow()
{
    FourScren link(nullptr, loopback(9));
    QSignalSpy spy(&link, &FourScren::sigend_datapack);
    link.storeDevice(answer("ONE-a-b"), QHostAddress("10.0.0.1"));
    link.storeDevice(answer("ONE-c-d"), QHostAddress("10.0.0.1")); // same device
    link.storeDevice(answer("TWO-a-b"), QHostAddress("10.0.0.1")); // other name
    link.storeDevice(answer("ONE-a-b"), QHostAddress("10.0.0.2")); // other address
    QCOMPARE(link.deviceCount(), 3);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(link.device(1).nameBytes(), QByteArray("TWO"));
    QCOMPARE(link.device(2).ip, QHostAddress("10.0.0.2").toIPv4Address());
}

void TstDiscovery::tableHoldsAtMost128()
{
    FourScren link(nullptr, loopback(9));
    for (int i = 0; i < 200; ++i)
        link.storeDevice(answer("D" + QByteArray::number(i) + "-a-b"),
                         QHostAddress(quint32(i + 1)));
    QCOMPARE(link.deviceCount(), FourScren::MaxDevices);
    QCOMPARE(link.device(127).nameBytes(), QByteArray("D127"));
}

void TstDiscovery::requestEmptiesTable()
{
    FourScren link(nullptr, loopback(9));
    link.storeDevice(answer("ONE-a-b"), QHostAddress("10.0.0.1"));
    QSignalSpy spy(&link, &FourScren::sigend_datapack);
    link.sendBroadcast(0); // serial port not set: nothing is sent anywhere
    QCOMPARE(link.deviceCount(), 0);
    QCOMPARE(link.device(0).nameLast, -1);
    QCOMPARE(spy.count(), 0);
}

void TstDiscovery::overUdp()
{
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    FourScren link(nullptr, loopback(device.localPort()));
    QSignalSpy stored(&link, &FourScren::sigend_datapack);

    link.sendBroadcast(1);
    QTRY_VERIFY(device.hasPendingDatagrams());
    const QNetworkDatagram request = device.receiveDatagram();
    QCOMPARE(request.data(), QByteArray::fromHex("a56c140081ff01000000000000000000ffa503ae"));

    // Two devices answer; the first answer comes in two datagrams.
    const QByteArray first = answer("QUAD SPLIT-lv4420-1");
    device.writeDatagram(request.makeReply(first.left(9)));
    device.writeDatagram(request.makeReply(first.mid(9)));
    device.writeDatagram(request.makeReply(answer("STUDIO B-x-y")));
    QTRY_COMPARE(stored.count(), 2);
    QCOMPARE(link.deviceCount(), 2);
    QCOMPARE(link.device(0).nameBytes(), QByteArray("QUAD SPLIT"));
    QCOMPARE(QHostAddress(link.device(0).ip).toString(), QString("127.0.0.1"));
    QCOMPARE(link.device(1).nameBytes(), QByteArray("STUDIO B"));

    // An empty and a maximal datagram of noise do not stop the reading.
    device.writeDatagram(request.makeReply(QByteArray()));
    device.writeDatagram(request.makeReply(QByteArray(65507, '\x6C')));
    device.writeDatagram(request.makeReply(answer("AFTER-a-b")));
    QTRY_COMPARE(stored.count(), 3);
    QCOMPARE(link.device(2).nameBytes(), QByteArray("AFTER"));
}

void TstDiscovery::answersBelongToTheirSender()
{
    // Three hosts on the loopback network: a stray one sending a false header
    // (which promises 1056 bytes), the device answering in two halves, and a
    // second device answering in between.
    QUdpSocket stray, device, other;
    QVERIFY(stray.bind(QHostAddress("127.0.0.2"), 0));
    QVERIFY(device.bind(QHostAddress("127.0.0.3"), 0));
    QVERIFY(other.bind(QHostAddress("127.0.0.5"), 0));
    LinkEndpoints ep = loopback(device.localPort());
    ep.broadcastAddress = QHostAddress("127.0.0.3");
    FourScren link(nullptr, ep);
    QSignalSpy stored(&link, &FourScren::sigend_datapack);

    link.sendBroadcast(1);
    QTRY_VERIFY(device.hasPendingDatagrams());
    const QNetworkDatagram request = device.receiveDatagram();
    const auto to = [&](QUdpSocket &from, const QByteArray &bytes) {
        from.writeDatagram(bytes, QHostAddress::LocalHost, quint16(request.senderPort()));
    };
    const QByteArray two = answer("DEVTWO-a-b");
    to(stray, QByteArray("\xA5\x6C\x20\x04", 4));
    to(device, two.left(15));
    to(other, answer("DEVTHREE-a-b"));
    to(device, two.mid(15));
    QTRY_COMPARE(stored.count(), 2);
    QCOMPARE(link.device(0).nameBytes(), QByteArray("DEVTHREE"));
    QCOMPARE(QHostAddress(link.device(0).ip).toString(), QString("127.0.0.5"));
    QCOMPARE(link.device(1).nameBytes(), QByteArray("DEVTWO"));
    QCOMPARE(QHostAddress(link.device(1).ip).toString(), QString("127.0.0.3"));

    // Half an answer left from one scan does not join the next scan's bytes.
    const QByteArray late = answer("LATE-a-b");
    const QHostAddress from("127.0.0.3");
    link.collectFrames(late.constData(), 15, from, device.localPort());
    link.sendBroadcast(1);
    link.collectFrames(late.constData() + 15, int(late.size()) - 15, from, device.localPort());
    link.collectFrames(two.constData(), int(two.size()), from, device.localPort());
    QCOMPARE(link.deviceCount(), 1);
    QCOMPARE(link.device(0).nameBytes(), QByteArray("DEVTWO"));
}

void TstDiscovery::overPty()
{
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QSerialPort port(pty.slavePath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    FourScren link(nullptr, loopback(9));
    link.setSerialPort(&port);
    QSignalSpy stored(&link, &FourScren::sigend_datapack);
    QSignalSpy raw(&link, &FourScren::sendSerialData);

    link.sendBroadcast(0);
    QByteArray request;
    QTRY_COMPARE((request += pty.readAvailable()).size(), 20);
    QCOMPARE(request, QByteArray::fromHex("a56c140081ff00000000000000000000ffa403ae"));

    // A status report whose texts hold dashes, garbage, then an answer in two
    // pieces; any checked A1 FF frame with two dashes counts, whatever its
    // code, unless it has the size of a report.
    StatusPayload state;
    state.deviceName = QStringLiteral("MAIN-HALL-A");
    state.windows[0].umdText = QStringLiteral("CAM-1");
    const QByteArray report = state.toFrame(0);
    const QByteArray reply = lv::makeFrame(0xA1, 0xFF, 0, 0x32, QByteArray("\0SERIAL-a-b", 11));
    QVERIFY(pty.write(report + QByteArray("\x00\xA5\x13", 3) + reply.left(12)));
    QTRY_VERIFY(raw.count() >= 1);
    QVERIFY(pty.write(reply.mid(12)));
    QTRY_COMPARE(stored.count(), 1);
    QCOMPARE(link.device(0).nameBytes(), QByteArray("SERIAL"));
    QCOMPARE(link.device(0).ip, quint32(0));
    QByteArray republished;
    for (const QList<QVariant> &args : raw)
        republished += args.at(0).toByteArray();
    QTRY_COMPARE(republished.size(), report.size() + 3 + reply.size());
    QCOMPARE(link.deviceCount(), 1);
}

QTEST_GUILESS_MAIN(TstDiscovery)
#include "tst_discovery.moc"
