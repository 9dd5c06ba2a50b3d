// Binding a UDP port, or any free one when it is held by another program.

#include "link/udpbind.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

class TstUdpBind : public QObject
{
    Q_OBJECT

private slots:
    void bind_data();
    void bind();
};

void TstUdpBind::bind_data()
{
    QTest::addColumn<bool>("held");     // another socket holds the port asked for
    QTest::addColumn<bool>("anyFree");  // WhenInUse::AnyFree
    QTest::addColumn<bool>("bound");    // some port is bound
    QTest::addColumn<bool>("fellBack"); // a port other than the one asked for

    QTest::newRow("free port") << false << false << true << false;
    QTest::newRow("free port, any free allowed") << false << true << true << false;
    QTest::newRow("held port") << true << false << false << false;
    QTest::newRow("held port, any free allowed") << true << true << true << true;
}

void TstUdpBind::bind()
{
    QFETCH(bool, held);
    QFETCH(bool, anyFree);
    QFETCH(bool, bound);
    QFETCH(bool, fellBack);

    const QHostAddress loopback(QHostAddress::LocalHost);
    QUdpSocket holder;
    QVERIFY(holder.bind(loopback, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = holder.localPort();
    if (!held)
        holder.close();

    QUdpSocket socket;
    const lv::UdpBinding b =
        lv::bindUdp(socket, loopback, port, anyFree ? lv::WhenInUse::AnyFree : lv::WhenInUse::Fail);
    QCOMPARE(b.bound(), bound);
    QCOMPARE(b.fellBack, fellBack);
    if (!bound) {
        QCOMPARE(b.port, quint16(0));
        QCOMPARE(b.error, QAbstractSocket::AddressInUseError);
        QVERIFY(!b.errorString.isEmpty());
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        return;
    }
    QCOMPARE(b.port, socket.localPort());
    QCOMPARE(b.port == port, !fellBack);
    QCOMPARE(b.errorString, QString());
    QCOMPARE(socket.state(), QAbstractSocket::BoundState);

    // The socket bound after a fall-back receives like any other.
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram("ping", 4, loopback, b.port), qint64(4));
    QVERIFY(socket.hasPendingDatagrams() || socket.waitForReadyRead(2000));
    QCOMPARE(socket.receiveDatagram().data(), QByteArray("ping"));
}

QTEST_GUILESS_MAIN(TstUdpBind)
#include "tst_udpbind.moc"
