// Reading TSL UMD without sockets: which datagrams are v5.0, v3.1 or
// malformed, the labels a UMD gets, and the DLE/STX stream however it is cut.

#include "gateway/tslpackets.h"
#include "tools/gateway/tsl.h"

#include <QtTest>

using namespace tslpackets;
using tsl::Packet;
using tsl::Tally;

namespace
{

// "index tally text" per message, for compact expectations.
QStringList describe(const Packet &p)
{
    QStringList out;
    for (const tsl::DisplayMessage &m : p.messages)
        out << QStringLiteral("%1 %2 %3").arg(m.index).arg(int(m.tally)).arg(m.text);
    return out;
}

QByteArray withByte(QByteArray bytes, int at, char value)
{
    bytes[at] = value;
    return bytes;
}

} // namespace

class TestTsl : public QObject
{
    Q_OBJECT

private slots:
    void datagrams_data();
    void datagrams();
    void tallyField_data();
    void tallyField();
    void labels_data();
    void labels();
    void streamCutAnywhere();
    void streamFaults_data();
    void streamFaults();
};

void TestTsl::datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("messages");

    const int isV5 = int(Packet::Kind::V5);
    const int isV31 = int(Packet::Kind::V31);
    const int bad = int(Packet::Kind::Malformed);
    const QByteArray three = v5({{1, textTally(1), QStringLiteral("CAM 1")},
                                 {2, textTally(2), QStringLiteral("CAM 2")},
                                 {300, textTally(3), QString()}});

    QTest::newRow("v5, three messages")
        << three << isV5
        << QStringList{QStringLiteral("1 1 CAM 1"), QStringLiteral("2 2 CAM 2"),
                       QStringLiteral("300 3 ")};
    QTest::newRow("v5, UTF-16LE") << v5({{7, 0, QStringLiteral("摄像机 \U0001F3A5")}}, 1) << isV5
                                  << QStringList{QStringLiteral("7 0 摄像机 \U0001F3A5")};
    QTest::newRow("v5, screen control: no display")
        << v5({{1, 0, QStringLiteral("X")}}, 2) << isV5 << QStringList();
    QTest::newRow("v5, control data skipped")
        << v5({{1, 0x8000, QStringLiteral("X")}, {2, 0, QStringLiteral("Y")}}) << isV5
        << QStringList{QStringLiteral("2 0 Y")};
    QTest::newRow("v3.1, three messages")
        << v31(1, 0x01, "CAM 1") + v31(2, 0x02, "CAM 2") + v31(126, 0x03, "") << isV31
        << QStringList{QStringLiteral("1 1 CAM 1           "),
                       QStringLiteral("2 2 CAM 2           "),
                       QStringLiteral("126 3                 ")};

    QTest::newRow("empty") << QByteArray() << bad << QStringList();
    QTest::newRow("PBC too small, not 18 bytes")
        << withByte(three, 0, char(three[0] - 1)) << bad << QStringList();
    QTest::newRow("VER 1") << withByte(three, 2, 1) << bad << QStringList();
    QTest::newRow("v5, LENGTH past the end")
        << withByte(v5({{1, 0, QStringLiteral("AB")}}), 10, 9) << bad << QStringList();
    QTest::newRow("v5, half a message at the end") << [] {
        QByteArray p = v5({{1, 0, QStringLiteral("AB")}}) + "\x01\x00\x00";
        p[0] = char(p.size() - 2);
        return p;
    }() << bad << QStringList();
    QTest::newRow("v5, UTF-16 of odd length") << [] {
        QByteArray p = v5({{1, 0, QStringLiteral("ABC")}}, 0);
        p[3] = 1; // FLAGS: UTF-16, but three bytes of text
        return p;
    }() << bad << QStringList();
    QTest::newRow("v3.1, address byte below 0x80")
        << v31(1, 0, "A") + withByte(v31(2, 0, "B"), 0, 0x10) << bad << QStringList();
    QTest::newRow("longer than 2048 bytes")
        << v5({{1, 0, QString(2100, QLatin1Char('x'))}}) << bad << QStringList();
}

void TestTsl::datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, kind);
    QFETCH(QStringList, messages);
    const Packet p = tsl::readDatagram(datagram, tsl::TallyField::Text);
    QCOMPARE(int(p.kind), kind);
    QCOMPARE(describe(p), messages);
}

void TestTsl::tallyField_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("tally");
    // Right red, text green, left amber.
    QTest::newRow("right") << int(tsl::TallyField::Right) << int(Tally::Red);
    QTest::newRow("text") << int(tsl::TallyField::Text) << int(Tally::Green);
    QTest::newRow("left") << int(tsl::TallyField::Left) << int(Tally::Amber);
}

void TestTsl::tallyField()
{
    QFETCH(int, field);
    QFETCH(int, tally);
    const QByteArray packet = v5({{1, 0x01 | 0x08 | 0x30, QStringLiteral("X")}});
    const Packet p = tsl::readDatagram(packet, tsl::TallyField(field));
    QCOMPARE(p.messages.size(), 1);
    QCOMPARE(int(p.messages[0].tally), tally);
}

void TestTsl::labels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    const QString camera = QStringLiteral("\U0001F3A5"); // two UTF-16 code units
    QTest::newRow("trailing spaces")
        << QStringLiteral("CAM 1           ") << QStringLiteral("CAM 1");
    QTest::newRow("cut at 8") << QStringLiteral("CAMERA ONE") << QStringLiteral("CAMERA O");
    QTest::newRow("spaces trimmed before the cut")
        << QStringLiteral("ABCDEFG         ") << QStringLiteral("ABCDEFG");
    QTest::newRow("pair across the edge")
        << QStringLiteral("ABCDEFG") + camera << QStringLiteral("ABCDEFG");
    QTest::newRow("pair just inside") << QStringLiteral("ABCDEF") + camera + QStringLiteral("X")
                                      << QStringLiteral("ABCDEF") + camera;
    QTest::newRow("control characters and zero padding")
        << QStringLiteral("A\tB\x1b[2J") + QString(3, QChar(0)) << QStringLiteral("A B [2J");
    QTest::newRow("lone surrogate")
        << QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B") << QStringLiteral("A B");
}

void TestTsl::labels()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(tsl::umdLabel(text, 8), label);
}

void TestTsl::streamCutAnywhere()
{
    // Two packets, each holding 0xFE bytes (an index and a text byte).
    const QByteArray first = v5({{0x01FE, 0, QStringLiteral("A\u00FE")}}, 0);
    const QByteArray second = v5({{2, 0, QStringLiteral("\u00FE\u00FEB")}}, 1);
    const QByteArray stream = stuffed(first) + stuffed(second);
    QVERIFY(stream.count('\xFE') > 6);

    for (int cut = 0; cut <= stream.size(); ++cut) {
        tsl::StreamReader reader;
        QList<QByteArray> packets;
        const auto take = [&packets](const QByteArray &p) { packets << p; };
        reader.feed(stream.constData(), cut, take);
        reader.feed(stream.constData() + cut, int(stream.size()) - cut, take);
        QCOMPARE(packets, (QList<QByteArray>{first, second}));
        QCOMPARE(reader.takeMalformed(), 0);
    }
}

void TestTsl::streamFaults_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("malformed");
    const QByteArray good = stuffed(v5({{1, 0, QStringLiteral("A")}}));
    QTest::newRow("garbage before and between") << "junk" + good + "more junk" + good << 2 << 2;
    QTest::newRow("cut short by the next packet") << good.left(7) + good << 1 << 1;
    QTest::newRow("DLE then junk inside a packet") << good.left(6) + "\xFE\x41" + good << 1 << 1;
    QTest::newRow("PBC beyond 2048") << QByteArray("\xFE\x02\xFF\x7F\x00\x00", 6) + good << 1 << 1;
}

void TestTsl::streamFaults()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, packets);
    QFETCH(int, malformed);
    tsl::StreamReader reader;
    int taken = 0;
    reader.feed(stream.constData(), int(stream.size()), [&taken](const QByteArray &p) {
        QCOMPARE(int(tsl::readV5(p, tsl::TallyField::Text).kind), int(Packet::Kind::V5));
        ++taken;
    });
    QCOMPARE(taken, packets);
    QCOMPARE(reader.takeMalformed(), malformed);
}

QTEST_GUILESS_MAIN(TestTsl)
#include "tst_tsl.moc"
