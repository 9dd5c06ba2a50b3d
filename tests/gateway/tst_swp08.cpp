// The gateway's SW-P-08 server: its frame reader cut at every byte, then the
// server as a process against the simulated device on 127.0.0.1, driven by
// a client of the test's own: acknowledgements and refusals, interrogate,
// connect and connected to every client, the tally dump, names, the
// implementation report, and group salvos with connect-on-go and go.

#include "gateway/gatewayfixture.h"
#include "gateway/protocolclients.h"
#include "support/simulator.h"
#include "tools/gateway/swp08frames.h"

#include <QtTest>

using protocolclients::SwpClient;
using protocolclients::swpFrame;
using protocolclients::WaitMs;
using Kind = SwpClient::Message::Kind;

namespace
{

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (const int b : list)
        out.append(char(b));
    return out;
}

// A message as "ACK", "NAK", "BAD" or its data in hex.
QString text(const SwpClient::Message &m)
{
    switch (m.kind) {
    case Kind::Ack:
        return QStringLiteral("ACK");
    case Kind::Nak:
        return QStringLiteral("NAK");
    case Kind::Bad:
        return QStringLiteral("BAD");
    case Kind::Data:
        break;
    }
    return QString::fromLatin1(m.data.toHex(' '));
}

QStringList texts(const SwpClient &client, int from = 0)
{
    QStringList out;
    for (int i = from; i < client.count(); ++i)
        out << text(client.messages()[i]);
    return out;
}

// Connect-on-go for a group salvo: 0x78, matrix/level, multiplier,
// destination, source, salvo.
QByteArray connectOnGo(int destination, int source, int salvo)
{
    return bytes({0x78, 0, 0, destination, source, salvo});
}

const QByteArray implementationRequest = bytes({0x61});

} // namespace

class TestSwp08 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void readerCutAnywhere();
    void answers_data();
    void answers();
    void connectTellsEveryClient();
    void tallyDumpAndNames();
    void groupSalvo();
    void lockedOutputShownAsIs();

private:
    bool startGateway(const QStringList &extra = {});
    bool open(SwpClient &client) { return client.open(m_port); }
    // Sends `data` framed and waits until `replies` messages after its ACK came.
    QStringList ask(SwpClient &client, const QByteArray &data, int replies);
    StatusPayload device() const { return m_sim.state().value_or(StatusPayload()); }

    SimProcess m_sim{QStringLiteral(SIM_PATH)};
    gw::Gateway m_gateway;
    quint16 m_port = 0;
};

void TestSwp08::initTestCase()
{
    QVERIFY2(m_sim.startOnLoopback(), m_sim.output().constData());
}

void TestSwp08::cleanupTestCase()
{
    QVERIFY(m_sim.stop());
}

void TestSwp08::init()
{
    QCOMPARE(
        gw::ctl(m_sim.port(), {QStringLiteral("--no-verify"), QStringLiteral("load-default")}).code,
        0);
}

void TestSwp08::cleanup()
{
    m_gateway.stop();
}

bool TestSwp08::startGateway(const QStringList &extra)
{
    if (!m_gateway.start(m_sim.port(),
                         QStringList{QStringLiteral("--swp08"), QStringLiteral("0")} + extra))
        return false;
    m_port =
        protocolclients::portFromLine(m_gateway.process().lineAfter(QStringLiteral("swp08 on ")));
    return m_port != 0;
}

QStringList TestSwp08::ask(SwpClient &client, const QByteArray &data, int replies)
{
    const int from = client.count();
    client.send(data);
    client.waitFor([&](const SwpClient::Message &) { return client.count() - from > replies; },
                   from);
    return texts(client, from);
}

void TestSwp08::readerCutAnywhere()
{
    // Two frames with doubled DLEs (salvo 16, a count of 16), noise between
    // them, a frame with a bad checksum and a DLE ACK: read the same
    // wherever the stream is cut in two.
    const QByteArray first = connectOnGo(1, 2, 0x10);
    QByteArray second = bytes({0x16, 0, 0x10, 0});
    second += QByteArray(16, char(3));
    QByteArray badChecksum = swp08::frame(bytes({0x01, 0, 0, 4}));
    badChecksum[badChecksum.size() - 3] = char(badChecksum[badChecksum.size() - 3] + 1);
    const QByteArray stream = swp08::frame(first) + QByteArray("\x01\x02noise", 7) +
                              swp08::frame(second) + badChecksum + swp08::ack();
    QVERIFY(stream.contains("\x10\x10"));
    const QStringList expected{QString::fromLatin1(first.toHex(' ')),
                               QString::fromLatin1(second.toHex(' ')), QStringLiteral("BAD"),
                               QStringLiteral("ACK")};
    for (int cut = 0; cut <= stream.size(); ++cut) {
        swp08::FrameReader reader;
        QStringList got;
        const auto sink = [&got](const swp08::FrameReader::Event &e) {
            using K = swp08::FrameReader::Event::Kind;
            got << (e.kind == K::Message ? QString::fromLatin1(e.data.toHex(' '))
                    : e.kind == K::Bad   ? QStringLiteral("BAD")
                    : e.kind == K::Ack   ? QStringLiteral("ACK")
                                         : QStringLiteral("NAK"));
        };
        reader.feed(stream.constData(), cut, sink);
        reader.feed(stream.constData() + cut, int(stream.size()) - cut, sink);
        QVERIFY2(got == expected,
                 qPrintable(
                     QStringLiteral("cut at %1: %2").arg(cut).arg(got.join(QLatin1String(" | ")))));
    }
}

void TestSwp08::answers_data()
{
    QTest::addColumn<QByteArray>("raw");       // sent as it is, then an implementation request
    QTest::addColumn<QStringList>("expected"); // before the request's ACK and report

    const QByteArray interrogate3 = swpFrame(bytes({0x01, 0, 0, 3}));
    QByteArray badSum = interrogate3;
    badSum[badSum.size() - 3] = char(badSum[badSum.size() - 3] ^ 0x01);
    QByteArray badCount = swpFrame(bytes({0x01, 0, 0, 3}));
    badCount[6] = 5; // the count byte says 5
    const QStringList tally3{QStringLiteral("ACK"),
                             QStringLiteral("03 00 00 03 03")}; // window 4 shows input 4

    QTest::newRow("interrogate") << interrogate3 << tally3;
    QTest::newRow("noise before a frame") << QByteArray("xyz\x10\x7f") + interrogate3 << tally3;
    QTest::newRow("two in one write") << interrogate3 + interrogate3 << tally3 + tally3;
    QTest::newRow("checksum wrong") << badSum << QStringList{"NAK"};
    QTest::newRow("byte count wrong") << badCount << QStringList{"NAK"};
    QTest::newRow("DLE then a stray byte")
        << QByteArray("\x10\x02\x01\x10\x41", 5) << QStringList{"NAK"};
    QTest::newRow("unknown command: ACK only") << swpFrame(bytes({0x07, 1})) << QStringList{"ACK"};
    QTest::newRow("another matrix, DLE doubled: ACK only")
        << swpFrame(bytes({0x01, 0x10, 0, 3})) << QStringList{"ACK"};
    QTest::newRow("destination 17: ACK only")
        << swpFrame(bytes({0x02, 0, 0, 17, 1})) << QStringList{"ACK"};
}

void TestSwp08::answers()
{
    QFETCH(QByteArray, raw);
    QFETCH(QStringList, expected);

    QVERIFY(startGateway());
    SwpClient client;
    QVERIFY(open(client));
    const StatusPayload before = device();
    client.sendRaw(raw);
    client.send(implementationRequest);
    QVERIFY(client.waitFor([](const SwpClient::Message &m) {
        return m.kind == Kind::Data && uchar(m.data[0]) == 0x62;
    }) >= 0);
    QStringList got = texts(client);
    QCOMPARE(got.takeLast().left(8), QStringLiteral("62 00 00")); // the report
    QCOMPARE(got.takeLast(), QStringLiteral("ACK"));
    QCOMPARE(got, expected);
    QCOMPARE(device(), before); // nothing was sent to the device
}

void TestSwp08::connectTellsEveryClient()
{
    QVERIFY(startGateway());
    SwpClient a;
    SwpClient b;
    QVERIFY(open(a));
    // B is seen taken in first: the gateway tells only the clients it has.
    QVERIFY(b.listen(m_port));
    // Connect destination 3 to source 6: ACK, then connected to both.
    a.send(bytes({0x02, 0, 0, 2, 5}));
    const auto connected = [](const SwpClient::Message &m) {
        return m.kind == Kind::Data && m.data == bytes({0x04, 0, 0, 2, 5});
    };
    QVERIFY(a.waitFor(connected) >= 0);
    QCOMPARE(text(a.messages().first()), QStringLiteral("ACK"));
    QVERIFY(b.waitFor(connected) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(device().windows[2].source, 6, WaitMs);
    QCOMPARE(ask(b, bytes({0x01, 0, 0, 2}), 1).last(), QStringLiteral("03 00 00 02 05"));

    // A route made elsewhere is told as connected too.
    QCOMPARE(
        gw::ctl(m_sim.port(), {QStringLiteral("route"), QStringLiteral("9"), QStringLiteral("5")})
            .code,
        0);
    QVERIFY(a.waitFor([](const SwpClient::Message &m) {
        return m.kind == Kind::Data && m.data == bytes({0x04, 0, 0, 4, 8});
    }) >= 0);
}

void TestSwp08::tallyDumpAndNames()
{
    QVERIFY(startGateway());
    SwpClient client;
    QVERIFY(open(client));
    const StatusPayload state = device();

    // Sixteen sources from destination 0: a count of 16, sent as DLE DLE.
    QByteArray dump = bytes({0x16, 0, 16, 0});
    for (const WindowStatus &w : state.windows)
        dump.append(char(w.source - 1));
    QCOMPARE(ask(client, bytes({0x15, 0}), 1),
             QStringList({"ACK", QString::fromLatin1(dump.toHex(' '))}));

    // All source names, 8 characters: 15 in the first reply (128 data bytes
    // at most), 1 in the second.
    const QStringList replies = ask(client, bytes({0x64, 0, 1}), 2);
    QCOMPARE(replies.size(), 3);
    QByteArray first = QByteArray::fromHex(replies[1].toLatin1());
    QCOMPARE(first.left(6), bytes({0x6A, 0, 1, 0, 0, 15}));
    QCOMPARE(first.size(), 6 + 15 * 8);
    QCOMPARE(first.mid(6, 8), QByteArray("SDI 1   "));
    QCOMPARE(QByteArray::fromHex(replies[2].toLatin1()),
             bytes({0x6A, 0, 1, 0, 15, 1}) + "SDI 16  ");

    // One destination name, 4 characters: the window's UMD text.
    const QStringList single = ask(client, bytes({0x67, 0, 0, 0, 4}), 1);
    QCOMPARE(QByteArray::fromHex(single.last().toLatin1()),
             bytes({0x6B, 0, 0, 0, 4, 1}) +
                 state.windows[4].umdText.toLatin1().left(4).leftJustified(4, ' '));
}

void TestSwp08::groupSalvo()
{
    QVERIFY(startGateway());
    SwpClient a;
    SwpClient b;
    QVERIFY(open(a));
    QVERIFY(b.listen(m_port));

    // Three crosspoints for salvo 16 (a DLE in every frame), each acknowledged.
    for (const auto &[d, s] : {std::pair{0, 9}, {1, 10}, {15, 11}})
        QCOMPARE(
            ask(a, connectOnGo(d, s, 16), 1),
            QStringList({"ACK", QString::fromLatin1(bytes({0x7A, 0, 0, d, s, 16}).toHex(' '))}));
    QCOMPARE(device().windows[0].source, 1); // nothing taken yet

    // Go: done to every client, connected for each destination, all on the device.
    a.send(bytes({0x79, 0, 16}));
    for (SwpClient *c : {&a, &b}) {
        QVERIFY(c->waitFor([](const SwpClient::Message &m) {
            return m.kind == Kind::Data && m.data == bytes({0x7B, 0, 16});
        }) >= 0);
        QVERIFY(c->waitFor([](const SwpClient::Message &m) {
            return m.kind == Kind::Data && m.data == bytes({0x04, 0, 0, 15, 11});
        }) >= 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(device().windows[0].source == 10 && device().windows[1].source == 11 &&
                                 device().windows[15].source == 12,
                             WaitMs);

    // The salvo is gone once taken; a cleared one is never taken.
    QCOMPARE(ask(a, bytes({0x79, 0, 16}), 1).last(), QStringLiteral("7b 02 10"));
    ask(a, connectOnGo(5, 0, 3), 1);
    QCOMPARE(ask(a, bytes({0x79, 1, 3}), 1).last(), QStringLiteral("7b 01 03"));
    QCOMPARE(ask(a, bytes({0x79, 0, 3}), 1).last(), QStringLiteral("7b 02 03"));
    QCOMPARE(device().windows[5].source, 6);
}

void TestSwp08::lockedOutputShownAsIs()
{
    // A Videohub client locks output 2; an SW-P-08 connect to it is
    // acknowledged and answered with what destination 2 carries.
    QVERIFY(startGateway({QStringLiteral("--videohub"), QStringLiteral("0")}));
    protocolclients::HubClient hub;
    QVERIFY(hub.open(protocolclients::portFromLine(
        m_gateway.process().lineAfter(QStringLiteral("videohub on ")))));
    hub.send("VIDEO OUTPUT LOCKS:\n2 O\n\n");
    QVERIFY(hub.waitForLines(QStringLiteral("VIDEO OUTPUT LOCKS:"), {"2 O"}) >= 0);
    SwpClient client;
    QVERIFY(open(client));
    QCOMPARE(ask(client, bytes({0x02, 0, 0, 2, 9}), 1), QStringList({"ACK", "04 00 00 02 02"}));
    QCOMPARE(device().windows[2].source, 3);
}

QTEST_GUILESS_MAIN(TestSwp08)
#include "tst_swp08.moc"
