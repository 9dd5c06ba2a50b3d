// The gateway's Videohub Ethernet Protocol server, as a process against the
// simulated device on 127.0.0.1, driven by a client of the test's own: the
// prelude, routes in both working modes read back from the device, a salvo
// of three, labels following routing, locks between clients, refusals that
// send nothing, the device going away and coming back, and a client that
// does not read.

#include "device/statusjson.h"
#include "gateway/gatewayfixture.h"
#include "gateway/protocolclients.h"
#include "gateway/tslpackets.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "support/fakedevice.h"
#include "support/simulator.h"

#include <QTemporaryDir>
#include <QtTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using protocolclients::HubClient;
using protocolclients::WaitMs;

namespace
{

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool isAnswer(const HubClient::Block &b)
{
    return b.header == QLatin1String("ACK") || b.header == QLatin1String("NAK");
}

// The answers (ACK, NAK) among the blocks from `from` on.
QStringList answersOf(const HubClient &client, int from)
{
    QStringList out;
    for (int i = from; i < client.count(); ++i) {
        if (isAnswer(client.blocks()[i]))
            out << client.blocks()[i].header;
    }
    return out;
}

const QString routingHeader = QStringLiteral("VIDEO OUTPUT ROUTING:");
const QString locksHeader = QStringLiteral("VIDEO OUTPUT LOCKS:");

} // namespace

class TestVideohub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void prelude();
    void routeInEachMode_data();
    void routeInEachMode();
    void salvoOfThree();
    void failedRouteShownAsIs();
    void deviceTextsStayOnTheirLine();
    void labelsFollowRouting();
    void locksBetweenClients();
    void labelsFromCsvKeptInStateFile();
    void answers_data();
    void answers();
    void deviceAwayAndBack();
    void slowReaderDropped();
    void seventeenthClientRefused();

private:
    // A gateway with a Videohub server; `extra` adds options.
    bool startGateway(const QStringList &extra = {}, quint16 devicePort = 0);
    bool connectClient(HubClient &client);
    StatusPayload device() const { return m_sim.state().value_or(StatusPayload()); }

    SimProcess m_sim{QStringLiteral(SIM_PATH)};
    gw::Gateway m_gateway;
    quint16 m_port = 0;
};

void TestVideohub::initTestCase()
{
    QVERIFY2(m_sim.startOnLoopback(), m_sim.output().constData());
}

void TestVideohub::cleanupTestCase()
{
    QVERIFY(m_sim.stop());
}

void TestVideohub::init()
{
    QCOMPARE(gw::ctl(m_sim.port(), words("--no-verify load-default")).code, 0);
}

void TestVideohub::cleanup()
{
    m_gateway.stop();
}

bool TestVideohub::startGateway(const QStringList &extra, quint16 devicePort)
{
    // A device in this process answers only while the test's event loop runs.
    if (!m_gateway.start(devicePort ? devicePort : m_sim.port(),
                         QStringList{QStringLiteral("--videohub"), QStringLiteral("0")} + extra,
                         devicePort == 0))
        return false;
    m_port = protocolclients::portFromLine(
        m_gateway.process().lineAfter(QStringLiteral("videohub on ")));
    return m_port != 0;
}

bool TestVideohub::connectClient(HubClient &client)
{
    return client.open(m_port) && client.waitFor([](const HubClient::Block &b) {
        return b.header == QLatin1String("END PRELUDE:");
    }) >= 0;
}

void TestVideohub::prelude()
{
    QVERIFY(startGateway());
    HubClient client;
    QVERIFY(connectClient(client));
    const StatusPayload state = device();

    QStringList headers;
    for (const HubClient::Block &b : client.blocks())
        headers << b.header;
    QCOMPARE(headers,
             QStringList({"PROTOCOL PREAMBLE:", "VIDEOHUB DEVICE:", "INPUT LABELS:",
                          "OUTPUT LABELS:", "VIDEO OUTPUT LOCKS:", routingHeader, "END PRELUDE:"}));
    QCOMPARE(client.blocks()[0].lines, QStringList{"Version: 2.8"});
    const QStringList deviceLines = client.blocks()[1].lines;
    for (const QString &line :
         {QStringLiteral("Device present: true"), QStringLiteral("Model name: LV4420 Multiviewer"),
          QStringLiteral("Friendly name: ") + state.deviceName, QStringLiteral("Video inputs: 16"),
          QStringLiteral("Video outputs: 16"), QStringLiteral("Video monitoring outputs: 0"),
          QStringLiteral("Serial ports: 0")})
        QVERIFY2(deviceLines.contains(line), qPrintable(line));
    QCOMPARE(client.blocks()[2].lines.first(), QStringLiteral("0 SDI 1"));
    QCOMPARE(client.blocks()[2].lines.size(), 16);
    QCOMPARE(client.blocks()[3].lines[4],
             QStringLiteral("4 %1").arg(state.windows[4].umdText)); // multi-viewer: UMD texts
    QCOMPARE(client.blocks()[4].lines.filter(QStringLiteral(" U")).size(), 16);
    QStringList routes;
    for (int o = 0; o < 16; ++o)
        routes << QStringLiteral("%1 %2").arg(o).arg(state.windows[size_t(o)].source - 1);
    QCOMPARE(client.blocks()[5].lines, routes);
}

void TestVideohub::routeInEachMode_data()
{
    QTest::addColumn<QString>("deviceMode"); // before the route
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("readBack"); // the status path that shows output 3's input

    QTest::newRow("multi-viewer: window 3")
        << "multiviewer" << QStringList() << QStringLiteral("windows[2].source");
    QTest::newRow("switcher: output 3")
        << "switcher" << QStringList() << QStringLiteral("switcher[2]");
    QTest::newRow("--router-mode switcher from multi-viewer")
        << "multiviewer" << QStringList{"--router-mode", "switcher"}
        << QStringLiteral("switcher[2]");
}

void TestVideohub::routeInEachMode()
{
    QFETCH(QString, deviceMode);
    QFETCH(QStringList, options);
    QFETCH(QString, readBack);

    QCOMPARE(gw::ctl(m_sim.port(), {QStringLiteral("work-mode"), deviceMode}).code, 0);
    QVERIFY(startGateway(options));
    HubClient client;
    QVERIFY(connectClient(client));
    HubClient other;
    QVERIFY(connectClient(other));

    const int from = client.count();
    client.send("VIDEO OUTPUT ROUTING:\n2 6\n\n");
    QVERIFY(client.waitFor(isAnswer, from) >= 0);
    QCOMPARE(answersOf(client, from), QStringList{"ACK"});
    // Every client, the sender too, sees the change.
    QVERIFY(client.waitForLines(routingHeader, {"2 6"}, from) >= 0);
    QVERIFY(other.waitForLines(routingHeader, {"2 6"}) >= 0);

    const gw::CtlResult status = gw::ctl(m_sim.port(), {QStringLiteral("status")});
    QCOMPARE(status.code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        jsonAt(
            QJsonDocument::fromJson(gw::ctl(m_sim.port(), {QStringLiteral("status")}).out).object(),
            readBack)
            .toInt(),
        7, WaitMs);
}

void TestVideohub::salvoOfThree()
{
    QVERIFY(startGateway());
    HubClient client;
    QVERIFY(connectClient(client));
    const int from = client.count();
    // CR tolerated; an output named twice takes the later input.
    client.send("VIDEO OUTPUT ROUTING:\r\n0 3\r\n1 10\r\n15 11\r\n0 9\r\n\r\n");
    QVERIFY(client.waitFor(isAnswer, from) >= 0);
    QCOMPARE(answersOf(client, from), QStringList{"ACK"});
    QVERIFY(client.waitForLines(routingHeader, {"0 9", "1 10", "15 11"}, from) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(device().windows[0].source == 10 && device().windows[1].source == 11 &&
                                 device().windows[15].source == 12,
                             WaitMs);
}

void TestVideohub::failedRouteShownAsIs()
{
    // A device that answers but keeps window 8 on its input.
    FakeDevice fake;
    QVERIFY(fake.isListening());
    const int kept = fake.state().status().windows[7].source;
    connect(&fake, &FakeDevice::frameReceived, &fake, [&fake, kept](const QByteArray &frame) {
        if (uchar(frame[lv::CodeOffset]) == 0x34 && uchar(frame[lv::BodyOffset + 1]) == 8)
            fake.state().apply(lv::frames::windowSource(lv::FrameTarget{}, kept, 8));
    });
    QVERIFY(startGateway({}, fake.port()));
    HubClient client;
    QVERIFY(client.open(m_port));
    QVERIFY(client.waitForLines(QStringLiteral("VIDEOHUB DEVICE:"), {"Device present: true"}) >= 0);
    const int from = client.count();
    client.send("VIDEO OUTPUT ROUTING:\n0 12\n7 13\n\n");
    QVERIFY(client.waitFor(isAnswer, from) >= 0);
    QCOMPARE(answersOf(client, from), QStringList{"ACK"});
    // Shown at once, then, once no reply shows it, as the device has it.
    const int shown = client.waitForLines(routingHeader, {"0 12", "7 13"}, from);
    QVERIFY(shown >= 0);
    QVERIFY(client.waitForLines(routingHeader, {QStringLiteral("7 %1").arg(kept - 1)}, shown + 1,
                                3 * WaitMs) >= 0);
    QCOMPARE(fake.state().status().windows[0].source, 13);
}

void TestVideohub::deviceTextsStayOnTheirLine()
{
    // A device name and a UMD text holding line breaks forge no block.
    FakeDevice fake(QStringLiteral("EVIL\n\nVIDEO OUTPUT ROUTING:\n0 5"));
    StatusPayload status = fake.state().status();
    status.windows[0].umdText = QStringLiteral("A\r\nB");
    fake.state().setStatus(status);
    QVERIFY(startGateway({}, fake.port()));
    HubClient client;
    QVERIFY(client.open(m_port));
    QVERIFY(client.waitForLines(QStringLiteral("OUTPUT LABELS:"), {"0 A  B"}) >= 0);
    QVERIFY(client.waitForLines(QStringLiteral("VIDEOHUB DEVICE:"),
                                {"Friendly name: EVIL  VIDEO OUTPUT ROUTING: 0 5"}) >= 0);
    QVERIFY(client.waitFor([](const HubClient::Block &b) {
        return b.header == QLatin1String("END PRELUDE:");
    }) >= 0);
    int routingBlocks = 0;
    for (const HubClient::Block &b : client.blocks())
        routingBlocks += b.header == routingHeader;
    QCOMPARE(routingBlocks, 1);
}

void TestVideohub::labelsFollowRouting()
{
    QVERIFY(startGateway({QStringLiteral("--labels-follow")}));
    HubClient client;
    QVERIFY(connectClient(client));
    int from = client.count();
    client.send("INPUT LABELS:\n4 CAMERA FIVE\n\n");
    QVERIFY(client.waitForLines(QStringLiteral("INPUT LABELS:"), {"4 CAMERA FIVE"}, from) >= 0);
    from = client.count();
    client.send("VIDEO OUTPUT ROUTING:\n1 4\n\n");
    // The window's UMD text (its output label) becomes the input's, cut to 8.
    QVERIFY(client.waitForLines(QStringLiteral("OUTPUT LABELS:"), {"1 CAMERA F"}, from) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(device().windows[1].umdText, QStringLiteral("CAMERA F"), WaitMs);

    // A TSL label for input 3 is that input's label.
    from = client.count();
    gw::sendDatagram(m_gateway.tslUdpPort(), tslpackets::v31(3, 0, "TSL 3"));
    QVERIFY(client.waitForLines(QStringLiteral("INPUT LABELS:"), {"2 TSL 3"}, from) >= 0);
}

void TestVideohub::locksBetweenClients()
{
    QVERIFY(startGateway());
    auto a = std::make_unique<HubClient>();
    HubClient b;
    QVERIFY(connectClient(*a));
    QVERIFY(connectClient(b));

    int fromA = a->count();
    int fromB = b.count();
    a->send("VIDEO OUTPUT LOCKS:\n3 O\n\n");
    QVERIFY(a->waitForLines(locksHeader, {"3 O"}, fromA) >= 0);
    QVERIFY(b.waitForLines(locksHeader, {"3 L"}, fromB) >= 0);

    // B may neither route, label nor unlock A's output; nothing reaches the device.
    const quint8 before = device().windows[3].source;
    fromB = b.count();
    b.send("VIDEO OUTPUT ROUTING:\n3 0\n\n");
    b.send("OUTPUT LABELS:\n3 MINE\n\n");
    b.send("VIDEO OUTPUT LOCKS:\n3 U\n\n");
    b.send("PING:\n\n");
    QTRY_COMPARE_WITH_TIMEOUT(answersOf(b, fromB).size(), 4, WaitMs);
    QCOMPARE(answersOf(b, fromB), QStringList({"NAK", "NAK", "NAK", "ACK"}));
    QCOMPARE(device().windows[3].source, before);

    // A routes its own output; A leaving frees it.
    fromA = a->count();
    a->send("VIDEO OUTPUT ROUTING:\n3 1\n\n");
    QVERIFY(a->waitForLines(routingHeader, {"3 1"}, fromA) >= 0);
    fromB = b.count();
    a.reset();
    QVERIFY(b.waitForLines(locksHeader, {"3 U"}, fromB) >= 0);
    fromB = b.count();
    b.send("VIDEO OUTPUT LOCKS:\n3 O\n\n");
    QVERIFY(b.waitForLines(locksHeader, {"3 O"}, fromB) >= 0);

    // Forced open by another client.
    HubClient c;
    QVERIFY(connectClient(c));
    QVERIFY(c.blocks().at(4).lines.contains(QStringLiteral("3 L")));
    fromB = b.count();
    c.send("VIDEO OUTPUT LOCKS:\n3 F\n\n");
    QVERIFY(b.waitForLines(locksHeader, {"3 U"}, fromB) >= 0);
}

void TestVideohub::labelsFromCsvKeptInStateFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("labels.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("input,label\r\n1,CAM ONE\n16,\"B, \"\"16\"\"\"\n");
    file.close();
    const QStringList state{QStringLiteral("--state-file"), dir.filePath(QStringLiteral("state"))};
    QVERIFY(startGateway(state + QStringList{QStringLiteral("--labels"), csv}));
    {
        HubClient client;
        QVERIFY(connectClient(client));
        const QStringList labels = client.blocks()[2].lines;
        QCOMPARE(labels.first(), QStringLiteral("0 CAM ONE"));
        QCOMPARE(labels.last(), QStringLiteral("15 B, \"16\""));
        // In switcher mode an output's label is a name the gateway keeps.
        QCOMPARE(gw::ctl(m_sim.port(), words("work-mode switcher")).code, 0);
        QVERIFY(client.waitForLines(QStringLiteral("OUTPUT LABELS:"), {"0 OUT 1", "15 OUT 16"}) >=
                0);
        const int from = client.count();
        client.send("INPUT LABELS:\n2 CAM 3\n\nOUTPUT LABELS:\n0 PGM\n\n");
        QVERIFY(client.waitForLines(QStringLiteral("OUTPUT LABELS:"), {"0 PGM"}, from) >= 0);
    }
    // A restart without the file keeps what was set.
    QCOMPARE(m_gateway.stop(), 0);
    QVERIFY(startGateway(state));
    HubClient client;
    QVERIFY(connectClient(client));
    QVERIFY(client.blocks()[2].lines.contains(QStringLiteral("0 CAM ONE")));
    QVERIFY(client.blocks()[2].lines.contains(QStringLiteral("2 CAM 3")));
    QCOMPARE(client.blocks()[3].lines.first(), QStringLiteral("0 PGM"));

    // A file that is not N,label stops the start.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("17,TOO FAR\n");
    file.close();
    QCOMPARE(m_gateway.stop(), 0);
    QVERIFY(!startGateway({QStringLiteral("--labels"), csv}));
    QVERIFY(m_gateway.process().errors().contains("is not 'N,label'"));
}

void TestVideohub::answers_data()
{
    QTest::addColumn<QByteArray>("request"); // followed by a PING
    QTest::addColumn<QStringList>("expected");

    const QStringList nak{"NAK", "ACK"};
    QTest::newRow("ping") << QByteArray() << QStringList{"ACK"};
    QTest::newRow("output out of range") << QByteArray("VIDEO OUTPUT ROUTING:\n16 0\n\n") << nak;
    QTest::newRow("input out of range") << QByteArray("VIDEO OUTPUT ROUTING:\n0 16\n\n") << nak;
    QTest::newRow("one bad line of three")
        << QByteArray("VIDEO OUTPUT ROUTING:\n0 1\n1 2\n2 x\n\n") << nak;
    QTest::newRow("negative port") << QByteArray("VIDEO OUTPUT ROUTING:\n-1 2\n\n") << nak;
    QTest::newRow("no space") << QByteArray("VIDEO OUTPUT ROUTING:\n0\n\n") << nak;
    QTest::newRow("lock letter") << QByteArray("VIDEO OUTPUT LOCKS:\n0 L\n\n") << nak;
    QTest::newRow("control character in a label") << QByteArray("INPUT LABELS:\n0 A\tB\n\n") << nak;
    QTest::newRow("a label that is not UTF-8") << QByteArray("INPUT LABELS:\n0 CAM\xff\n\n") << nak;
    QByteArray many("VIDEO OUTPUT ROUTING:\n");
    for (int i = 0; i < 65; ++i)
        many += "0 1\n";
    QTest::newRow("65 lines") << many + '\n' << nak;
    QTest::newRow("a line of 2000 bytes")
        << QByteArray("INPUT LABELS:\n0 ") + QByteArray(2000, 'x') + "\n\n"
        << nak;
    QTest::newRow("unknown block ignored")
        << QByteArray("VIDEO MONITORING OUTPUT ROUTING:\n0 1\n\nSOMETHING NEW:\na b\n\n")
        << QStringList{"ACK"};
    QTest::newRow("blank lines between blocks") << QByteArray("\n\n\r\n") << QStringList{"ACK"};
}

void TestVideohub::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QStringList, expected);

    QVERIFY(startGateway());
    HubClient client;
    QVERIFY(connectClient(client));
    const StatusPayload before = device();
    const int from = client.count();
    client.send(request + "PING:\n\n");
    QTRY_COMPARE_WITH_TIMEOUT(answersOf(client, from).size(), expected.size(), WaitMs);
    QCOMPARE(answersOf(client, from), expected);
    // Nothing was sent: no route, no label.
    QCOMPARE(device(), before);
    QCOMPARE(client.count() - from, expected.size());
}

void TestVideohub::deviceAwayAndBack()
{
    QVERIFY(startGateway());
    HubClient client;
    QVERIFY(connectClient(client));
    m_sim.pause();
    int from = client.count();
    // Offline takes three missed heartbeats (3 s) at the least: time to spare
    // on a loaded machine.
    QVERIFY(client.waitForLines(QStringLiteral("VIDEOHUB DEVICE:"), {"Device present: false"}, from,
                                3 * WaitMs) >= 0);
    // Meanwhile routes are refused; a new client sees no stale picture.
    from = client.count();
    client.send("VIDEO OUTPUT ROUTING:\n0 1\n\n");
    QVERIFY(client.waitFor(isAnswer, from) >= 0);
    QCOMPARE(answersOf(client, from), QStringList{"NAK"});
    HubClient late;
    QVERIFY(connectClient(late));
    QCOMPARE(late.count(), 3); // preamble, device, end of prelude
    QCOMPARE(late.blocks()[1].lines, QStringList{"Device present: false"});

    from = client.count();
    m_sim.resume();
    QVERIFY(client.waitForLines(QStringLiteral("VIDEOHUB DEVICE:"), {"Device present: true"},
                                from) >= 0);
    QVERIFY(client.waitFor(
                [](const HubClient::Block &b) {
                    return b.header == routingHeader && b.lines.size() == 16;
                },
                from) >= 0);
    QVERIFY(late.waitFor([](const HubClient::Block &b) {
        return b.header == QLatin1String("INPUT LABELS:") && b.lines.size() == 16;
    }) >= 0);
}

void TestVideohub::slowReaderDropped()
{
    QVERIFY(startGateway());
    HubClient fast;
    QVERIFY(connectClient(fast));
    // Long input labels make every dump of them large.
    QByteArray labels("INPUT LABELS:\n");
    for (int i = 0; i < 16; ++i)
        labels += QByteArray::number(i) + ' ' + QByteArray(60, char('a' + i)) + '\n';
    int from = fast.count();
    fast.send(labels + '\n');
    QVERIFY(fast.waitFor(isAnswer, from) >= 0);

    // A client with a small receive buffer asks for far more than it reads.
    const int slow = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(slow >= 0);
    const int small = 4096;
    ::setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(slow, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QByteArray requests;
    for (int i = 0; i < 600; ++i)
        requests += "INPUT LABELS:\n\n";
    QCOMPARE(::write(slow, requests.constData(), size_t(requests.size())),
             ssize_t(requests.size()));

    // The other client is served meanwhile, and the slow one is dropped.
    from = fast.count();
    fast.send("VIDEO OUTPUT ROUTING:\n5 5\n\n");
    QVERIFY(fast.waitFor(isAnswer, from) >= 0);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += m_gateway.process().errors()).contains("does not read what it is sent"), WaitMs);
    from = fast.count();
    fast.send("PING:\n\n");
    QVERIFY(fast.waitFor(isAnswer, from) >= 0);
    ::close(slow);
}

void TestVideohub::seventeenthClientRefused()
{
    QVERIFY(startGateway());
    std::vector<std::unique_ptr<HubClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<HubClient>());
        QVERIFY(connectClient(*clients.back()));
    }
    HubClient refused;
    QVERIFY(refused.open(m_port));
    QTRY_COMPARE_WITH_TIMEOUT(refused.socket().state(), QAbstractSocket::UnconnectedState, WaitMs);
    QCOMPARE(refused.count(), 0);
    // A place taken is free again once the gateway has seen its client leave.
    clients.pop_back();
    bool admitted = false;
    for (int attempt = 0; attempt < 20 && !admitted; ++attempt) {
        HubClient next;
        admitted = next.open(m_port) && next.waitFor(
                                            [](const HubClient::Block &b) {
                                                return b.header == QLatin1String("END PRELUDE:");
                                            },
                                            0, 250) >= 0;
    }
    QVERIFY(admitted);
}

QTEST_GUILESS_MAIN(TestVideohub)
#include "tst_videohub.moc"
