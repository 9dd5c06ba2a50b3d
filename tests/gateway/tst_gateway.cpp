// lv4420-gateway as a process on 127.0.0.1: TSL packets built here reach the
// simulated device as UMD texts and tally colours; the HTTP API reports the
// state the controller reads, takes the controller's commands with its
// checks, feeds events and keeps its access rules. Frame-level checks use a
// recording device in this process.

#include "device/statusjson.h"
#include "gateway/gatewayfixture.h"
#include "gateway/tslpackets.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "protocol/tables.h"
#include "support/fakedevice.h"
#include "support/simulator.h"
#include "tools/gateway/apistate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

using namespace tslpackets;

namespace
{

constexpr int WaitMs = 5000;

const QString camera = QStringLiteral("\U0001F3A5"); // two UTF-16 code units

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The window and text of a UMD text frame (window byte, seven fixed bytes,
// UTF-16LE text).
QPair<int, QString> umdTextOf(const QByteArray &frame)
{
    const int window = uchar(frame[lv::BodyOffset]);
    QString text;
    for (int at = lv::BodyOffset + 8; at + 1 < frame.size() - 3; at += 2)
        text += QChar(ushort(uchar(frame[at]) | (uchar(frame[at + 1]) << 8)));
    return {window, text};
}

} // namespace

class TestGateway : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void tslVariants_data();
    void tslVariants();
    void tslTcpSilentSendersMakeRoom();
    void tslUdpProbeAfterBursts_data();
    void tslUdpProbeAfterBursts();
    void inputMappingFollowsRoutes();
    void tallyRestoresColour_data();
    void tallyRestoresColour();
    void tallyAndLabelHeldThroughChanges();
    void tallyOffAfterGatewayRestart();
    void cutCable();
    void tallyOffAfterPresetLoad();
    void statusMatchesController();
    void beforeFirstAnswer();
    void commandReachesDevice();
    void commandAnswersMeanSomething();
    void refusalsSendNothing_data();
    void refusalsSendNothing();
    void eventFeed();
    void salvosOverHttp();
    void labelsOverHttp();
    void eventFeedPlaces();
    void slowClientsDoNotStall();
    void tokenRules();
    void refusedStarts_data();
    void refusedStarts();
    void settingsFileAndMetrics();
    void pacingKeepsNewest();
    void overSerialLine();

private:
    QJsonValue device(const QString &path) const
    {
        return jsonAt(gw::deviceState(m_simPort), path);
    }

    SimProcess m_sim{QStringLiteral(SIM_PATH)};
    quint16 m_simPort = 0;
    QTemporaryDir m_dir;
};

void TestGateway::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_sim.startOnLoopback(), m_sim.output().constData());
    m_simPort = m_sim.port();
}

void TestGateway::cleanupTestCase()
{
    QVERIFY(m_sim.stop());
}

void TestGateway::init()
{
    QCOMPARE(gw::ctl(m_simPort, words("--no-verify load-default")).code, 0);
}

void TestGateway::tslVariants_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QList<QByteArray>>("pieces"); // datagrams, or pieces of the stream
    QTest::addColumn<QStringList>("expected");     // "window|text|background"

    QTest::newRow("v5 UDP, three messages")
        << false
        << QList<QByteArray>{v5({{1, textTally(1), QStringLiteral("CAM 1")},
                                 {2, textTally(2), QStringLiteral("CAM 2  ")},
                                 {3, textTally(3), QStringLiteral("CAMERA THREE")}})}
        << QStringList{QStringLiteral("1|CAM 1|2"), QStringLiteral("2|CAM 2|4"),
                       QStringLiteral("3|CAMERA T|6")};
    QTest::newRow("v5 UDP, UTF-16LE, a pair at the 8th unit")
        << false
        << QList<QByteArray>{v5({{4, 0, QStringLiteral("摄像机四")},
                                 {5, 0, QStringLiteral("ABCDEFG") + camera},
                                 {6, 0, QStringLiteral("ABCDEF") + camera}},
                                1)}
        << QStringList{QStringLiteral("4|摄像机四|0"), QStringLiteral("5|ABCDEFG|0"),
                       QStringLiteral("6|ABCDEF") + camera + QStringLiteral("|0")};
    QTest::newRow("v3.1 UDP, three messages in one datagram")
        << false
        << QList<QByteArray>{v31(6, 0x01, "CAM 6") + v31(7, 0x03, "CAM 7") + v31(8, 0x02, "CAM 8")}
        << QStringList{QStringLiteral("6|CAM 6|2"), QStringLiteral("7|CAM 7|6"),
                       QStringLiteral("8|CAM 8|4")};
    // U+00FE in UTF-16LE is FE 00: stuffed, and the stream cut between the
    // two 0xFE bytes.
    const QByteArray stream = stuffed(v5({{9, textTally(1), QStringLiteral("\u00FE9")}}, 1)) +
                              stuffed(v5({{10, textTally(2), QStringLiteral("CAM 10")}}));
    const int cut = int(stream.indexOf("\xFE\xFE")) + 1;
    QTest::newRow("v5 TCP, 0xFE stuffed, cut inside the pair")
        << true << QList<QByteArray>{stream.left(cut), stream.mid(cut)}
        << QStringList{QStringLiteral("9|\u00FE9|2"), QStringLiteral("10|CAM 10|4")};
}

void TestGateway::tslVariants()
{
    QFETCH(bool, tcp);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, expected);

    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    // Garbage first: counted, and the listener goes on.
    gw::sendDatagram(gateway.tslUdpPort(), QByteArrayLiteral("\x01\x02 not TSL"));
    QTcpSocket stream;
    if (tcp) {
        stream.connectToHost(QHostAddress::LocalHost, gateway.tslTcpPort());
        QVERIFY(stream.waitForConnected(WaitMs));
    }
    for (const QByteArray &piece : pieces) {
        if (tcp) {
            stream.write(piece);
            QVERIFY(stream.waitForBytesWritten(WaitMs));
        } else {
            gw::sendDatagram(gateway.tslUdpPort(), piece);
        }
    }

    for (const QString &e : expected) {
        const QStringList parts = e.split(QLatin1Char('|'));
        const QString window = QStringLiteral("windows[%1].").arg(parts[0].toInt() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(device(window + QStringLiteral("umdText")), QJsonValue(parts[1]),
                                  WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(device(window + QStringLiteral("umdBackgroundColor")),
                                  QJsonValue(parts[2].toInt()), WaitMs);
    }
    const QJsonObject counters = gw::http(gateway.httpPort(), "GET", "/api/v1/status")
                                     .json()
                                     .value(QLatin1String("tsl"))
                                     .toObject();
    QCOMPARE(counters.value(QLatin1String(tcp ? "tcpPackets" : "udpPackets")).toInt(), tcp ? 2 : 1);
    QCOMPARE(counters.value(QLatin1String("malformed")).toInt(), 1);
    QCOMPARE(gateway.stop(), 0);
}

void TestGateway::tslTcpSilentSendersMakeRoom()
{
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort, {QStringLiteral("--tsl-tcp-idle-s"), QStringLiteral("3")}));
    const auto connectSender = [&](QTcpSocket &socket) {
        socket.connectToHost(QHostAddress::LocalHost, gateway.tslTcpPort());
        return socket.waitForConnected(WaitMs);
    };
    // Every place taken by a silent sender.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 16; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        QVERIFY(connectSender(*silent.back()));
    }
    // A 17th right away is refused (the others have just arrived) ...
    QTcpSocket early;
    QVERIFY(connectSender(early));
    QTRY_COMPARE_WITH_TIMEOUT(early.state(), QAbstractSocket::UnconnectedState, WaitMs);
    // ... and once the others have been silent for a second, a new sender
    // gets the place of the one silent longest: its label reaches the device.
    std::vector<std::unique_ptr<QTcpSocket>> late;
    const auto lateLabelShown = [&] {
        late.push_back(std::make_unique<QTcpSocket>());
        if (connectSender(*late.back()))
            late.back()->write(stuffed(v5({{6, textTally(1), QStringLiteral("LATE")}})));
        return device(QStringLiteral("windows[5].umdText")) == QJsonValue(QStringLiteral("LATE"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(lateLabelShown(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(silent.front()->state(), QAbstractSocket::UnconnectedState, WaitMs);
    // Silent past the limit: closed, each one logged.
    QTRY_COMPARE_WITH_TIMEOUT(silent.back()->state(), QAbstractSocket::UnconnectedState, 6000);
    gateway.stop();
    const QByteArray log = gateway.process().errors();
    QVERIFY2(log.contains("refused") && log.contains("closed for") && log.contains("silent for"),
             log.constData());
}

void TestGateway::tslUdpProbeAfterBursts_data()
{
    QTest::addColumn<int>("perMs"); // datagrams sent each millisecond; 0: all at once
    QTest::addColumn<int>("count");
    QTest::newRow("four bursts of 1000") << 0 << 4000;
    QTest::newRow("5000 a second for 2 s") << 5 << 10000;
}

void TestGateway::tslUdpProbeAfterBursts()
{
    // A flood, far more than the socket holds, then one probe label: the
    // probe reaches the device. Three rounds, since a reader that can go deaf
    // does not do so after every flood.
    QFETCH(int, perMs);
    QFETCH(int, count);
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    QUdpSocket studio;
    QVERIFY(studio.bind(QHostAddress::LocalHost, 0));
    int sent = 0;
    const auto send = [&](int n) {
        for (; n > 0 && sent < count; --n, ++sent)
            studio.writeDatagram(
                v5({{1, textTally(sent % 3 + 1), QStringLiteral("B%1").arg(sent)}}),
                QHostAddress::LocalHost, gateway.tslUdpPort());
    };
    // Paced by the clock: as many as are due at each tick of the timer.
    QElapsedTimer clock;
    QTimer pace;
    pace.setInterval(1);
    connect(&pace, &QTimer::timeout, this, [&] { send(int(clock.elapsed()) * perMs - sent); });
    for (int round = 1; round <= 3; ++round) {
        sent = 0;
        if (perMs == 0) {
            send(count);
        } else {
            clock.start();
            pace.start();
            QTRY_VERIFY_WITH_TIMEOUT(sent == count, 20000);
            pace.stop();
        }
        QTest::qWait(100);
        const QString probe = QStringLiteral("PROBE %1").arg(round);
        studio.writeDatagram(v5({{2, textTally(1), probe}}), QHostAddress::LocalHost,
                             gateway.tslUdpPort());
        QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[1].umdText")), QJsonValue(probe),
                                  10000);
    }
    QCOMPARE(gateway.stop(), 0);
}

void TestGateway::inputMappingFollowsRoutes()
{
    // Window 3's own background is blue; window 5 shows input 5 at first.
    QCOMPARE(gw::ctl(m_simPort, words("color umd-background 3 Blue")).code, 0);
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    gw::sendDatagram(gateway.tslUdpPort(), v5({{3, textTally(1), QStringLiteral("CAM A")}}));
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[2].umdText")),
                              QJsonValue(QStringLiteral("CAM A")), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[2].umdBackgroundColor")),
                              QJsonValue(2), WaitMs);
    QCOMPARE(device(QStringLiteral("windows[4].umdText")), QJsonValue(QStringLiteral("SDI 5")));

    // Input 3 to window 5 as well: window 5 now shows its label and tally.
    QCOMPARE(gw::ctl(m_simPort, words("route 3 5")).code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[4].umdText")),
                              QJsonValue(QStringLiteral("CAM A")), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[4].umdBackgroundColor")),
                              QJsonValue(2), WaitMs);

    // Window 3 moves to input 7, which has no TSL data: it keeps its text
    // and gets its own colour back.
    QCOMPARE(gw::ctl(m_simPort, words("route 7 3")).code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[2].umdBackgroundColor")),
                              QJsonValue(1), WaitMs);
    QCOMPARE(device(QStringLiteral("windows[2].umdText")), QJsonValue(QStringLiteral("CAM A")));

    // Data for input 7 now goes to window 3.
    gw::sendDatagram(gateway.tslUdpPort(), v5({{7, textTally(2), QStringLiteral("CAM B")}}));
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[2].umdText")),
                              QJsonValue(QStringLiteral("CAM B")), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[2].umdBackgroundColor")),
                              QJsonValue(4), WaitMs);
    QCOMPARE(device(QStringLiteral("windows[4].umdText")), QJsonValue(QStringLiteral("CAM A")));
}

void TestGateway::tallyRestoresColour_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("on");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("textColour"); // readable on it: White on Red, else Black
    QTest::addColumn<QByteArray>("off");

    const QString label = QStringLiteral("T");
    QTest::newRow("v5 text tally, red")
        << QStringList() << v5({{2, textTally(1), label}}) << 2 << 7 << v5({{2, 0, label}});
    // Left tally red; the text tally (green) does not count.
    QTest::newRow("v5 left tally")
        << QStringList{QStringLiteral("--tsl-tally"), QStringLiteral("left")}
        << v5({{2, quint16(0x10 | textTally(2)), label}}) << 2 << 7
        << v5({{2, textTally(2), label}});
    QTest::newRow("v5 right tally, amber")
        << QStringList{QStringLiteral("--tsl-tally"), QStringLiteral("right")}
        << v5({{2, 0x03, label}}) << 6 << 0 << v5({{2, 0, label}});
    QTest::newRow("v3.1, both tallies")
        << QStringList() << v31(2, 0x03, "T") << 6 << 0 << v31(2, 0x00, "T");
    // By window: index 2 is window 2, which shows input 9 here.
    QTest::newRow("by window") << QStringList{QStringLiteral("--tsl-map"),
                                              QStringLiteral("windows")}
                               << v5({{2, textTally(2), label}}) << 4 << 0 << v5({{2, 0, label}});
}

void TestGateway::tallyRestoresColour()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, on);
    QFETCH(int, colour);
    QFETCH(int, textColour);
    QFETCH(QByteArray, off);

    QCOMPARE(gw::ctl(m_simPort, words("color umd-background 2 Cyan")).code, 0);
    QCOMPARE(gw::ctl(m_simPort, words("color umd-text 2 Blue")).code, 0);
    if (options.contains(QStringLiteral("windows")))
        QCOMPARE(gw::ctl(m_simPort, words("route 9 2")).code, 0);
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort, options));

    gw::sendDatagram(gateway.tslUdpPort(), on);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[1].umdBackgroundColor")),
                              QJsonValue(colour), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[1].umdTextColor")),
                              QJsonValue(textColour), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[1].umdText")),
                              QJsonValue(QStringLiteral("T")), WaitMs);
    gw::sendDatagram(gateway.tslUdpPort(), off);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[1].umdBackgroundColor")),
                              QJsonValue(5), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("windows[1].umdTextColor")), QJsonValue(1),
                              WaitMs);
}

void TestGateway::tallyAndLabelHeldThroughChanges()
{
    // A device of this test's own, to restart.
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY2(sim.startOnLoopback(), sim.output().constData());
    gw::Gateway gateway;
    QVERIFY(gateway.start(sim.port()));
    const auto window2 = [&] {
        const WindowStatus w = sim.state()->windows[1];
        return QStringLiteral("%1 %2/%3")
            .arg(w.umdText)
            .arg(w.umdBackgroundColor)
            .arg(w.umdTextColor);
    };
    gw::sendDatagram(gateway.tslUdpPort(), v5({{2, textTally(1), QStringLiteral("CAM 2")}}));
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2 2/7"), WaitMs);

    // The device restarts in its factory state: label and tally come back.
    QVERIFY(sim.restart());
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2 2/7"), WaitMs);

    // Someone else colours the window (a preset would, too) while the
    // gateway is held: once it runs again the tally goes back on top, and
    // the new colours are what tally off brings back.
    ::kill(pid_t(gateway.process().pid()), SIGSTOP);
    QUdpSocket other;
    other.writeDatagram(lv::frames::umdBackgroundColor(lv::FrameTarget{}, 2, 5),
                        QHostAddress::LocalHost, sim.port());
    other.writeDatagram(lv::frames::umdTextColor(lv::FrameTarget{}, 2, 1), QHostAddress::LocalHost,
                        sim.port());
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2 5/1"), WaitMs);
    ::kill(pid_t(gateway.process().pid()), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2 2/7"), WaitMs);
    gw::sendDatagram(gateway.tslUdpPort(), v5({{2, 0, QStringLiteral("CAM 2")}}));
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2 5/1"), WaitMs);
}

void TestGateway::cutCable()
{
    // The gateway reaches the device through a cable this test can cut.
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY2(sim.startOnLoopback(), sim.output().constData());
    gw::UdpRelay cable;
    QVERIFY(cable.start(sim.port()));
    gw::Gateway gateway;
    QVERIFY(gateway.start(cable.port()));
    const auto window2 = [&] {
        const WindowStatus w = sim.state()->windows[1];
        return QStringLiteral("%1 %2/%3")
            .arg(w.umdText)
            .arg(w.umdBackgroundColor)
            .arg(w.umdTextColor);
    };
    const WindowStatus before = sim.state()->windows[1];
    const QString base =
        QStringLiteral("%1/%2").arg(before.umdBackgroundColor).arg(before.umdTextColor);
    gw::sendDatagram(gateway.tslUdpPort(), v5({{2, textTally(1), QStringLiteral("CAM 2")}}));
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2 2/7"), WaitMs);

    // Cut: what the studio sends meanwhile is held, a command is never
    // answered 200, and the link goes offline.
    cable.setCut(true);
    gw::sendDatagram(gateway.tslUdpPort(), v5({{2, 0, QStringLiteral("CAM 2B")}}));
    const int status =
        gw::command(gateway.httpPort(), R"({"command": "layout", "args": ["42"]})").status;
    QVERIFY2(status == 503 || status == 504, QByteArray::number(status).constData());
    QTRY_VERIFY_WITH_TIMEOUT(
        gw::http(gateway.httpPort(), "GET", "/api/v1/status").body.contains("offline"), 15000);
    QCOMPARE(window2(), QStringLiteral("CAM 2 2/7"));

    // Mended: the held label and tally off reach the device, and the
    // window's own colours come back.
    cable.setCut(false);
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("CAM 2B ") + base, WaitMs);
}

void TestGateway::tallyOffAfterPresetLoad()
{
    // Preset 1 holds window 2 in Cyan; the window is Blue when the tally
    // comes on.
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY2(sim.startOnLoopback(), sim.output().constData());
    QCOMPARE(gw::ctl(sim.port(), words("color umd-background 2 Cyan")).code, 0);
    const int cyan = sim.state()->windows[1].umdBackgroundColor;
    QCOMPARE(gw::ctl(sim.port(), words("save-preset 1")).code, 0);
    QCOMPARE(gw::ctl(sim.port(), words("color umd-background 2 Blue")).code, 0);
    gw::Gateway gateway;
    QVERIFY(gateway.start(sim.port()));
    const auto background = [&] { return int(sim.state()->windows[1].umdBackgroundColor); };
    gw::sendDatagram(gateway.tslUdpPort(), v5({{2, textTally(1), QStringLiteral("CAM 2")}}));
    QTRY_COMPARE_WITH_TIMEOUT(background(), 2, WaitMs);

    // The preset is loaded elsewhere: the tally stays on top, and tally off
    // brings back the preset's colour, not the one from before it.
    QCOMPARE(gw::ctl(sim.port(), words("load-preset 1")).code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(background(), 2, 10000);
    gw::sendDatagram(gateway.tslUdpPort(), v5({{2, 0, QStringLiteral("CAM 2")}}));
    QTRY_COMPARE_WITH_TIMEOUT(background(), cyan, WaitMs);
}

void TestGateway::tallyOffAfterGatewayRestart()
{
    const QString stateFile = m_dir.filePath(QStringLiteral("gateway-state.json"));
    QFile::remove(stateFile);
    const QStringList withState{QStringLiteral("--state-file"), stateFile};
    const auto window2 = [&] {
        const QJsonValue w = device(QStringLiteral("windows[1]"));
        return QStringLiteral("%1/%2")
            .arg(w[QLatin1String("umdBackgroundColor")].toInt())
            .arg(w[QLatin1String("umdTextColor")].toInt());
    };
    QCOMPARE(gw::ctl(m_simPort, words("color umd-background 2 Cyan")).code, 0);
    {
        gw::Gateway first;
        QVERIFY(first.start(m_simPort, withState));
        gw::sendDatagram(first.tslUdpPort(), v5({{2, textTally(1), QStringLiteral("CAM 2")}}));
        QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("2/7"), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFile(stateFile).size() > 0, WaitMs);
        QCOMPARE(first.stop(), 0);
    }
    // A new gateway knows the red is a tally: tally off brings Cyan back.
    gw::Gateway second;
    QVERIFY(second.start(m_simPort, withState));
    gw::sendDatagram(second.tslUdpPort(), v5({{2, 0, QStringLiteral("CAM 2")}}));
    QTRY_COMPARE_WITH_TIMEOUT(window2(), QStringLiteral("5/7"), WaitMs);
    QCOMPARE(second.stop(), 0);

    // A damaged file is set aside, never fatal.
    {
        QFile f(stateFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"sources\": [{\"index\": 99}]}");
    }
    gw::Gateway third;
    QVERIFY(third.start(m_simPort, withState));
    QVERIFY(QFile::exists(stateFile + QStringLiteral(".bad")));
    QCOMPARE(third.stop(), 0);
    QVERIFY(third.process().errors().contains("damaged"));
}

void TestGateway::statusMatchesController()
{
    QCOMPARE(gw::ctl(m_simPort, words("umd-text 4 LIVE")).code, 0);
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    // Until the device's first answer the status is 503 (see beforeFirstAnswer).
    gw::HttpReply reply;
    QTRY_VERIFY_WITH_TIMEOUT(
        (reply = gw::http(gateway.httpPort(), "GET", "/api/v1/status")).status == 200, 10000);
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(reply.header("Access-Control-Allow-Origin").isEmpty());
    QJsonObject api = reply.json();

    const QJsonObject link = api.take(QLatin1String("link")).toObject();
    QCOMPARE(link.value(QLatin1String("state")).toString(), QStringLiteral("online"));
    QVERIFY(link.value(QLatin1String("lastAnswerMs")).isDouble());
    QVERIFY(link.value(QLatin1String("lastAnswerMs")).toDouble() >= 0);
    const QJsonObject tsl = api.take(QLatin1String("tsl")).toObject();
    QCOMPARE(tsl.keys(), (QStringList{QStringLiteral("malformed"), QStringLiteral("tcpPackets"),
                                      QStringLiteral("udpPackets")}));
    // The names the gateway keeps: 16 of each.
    QCOMPARE(jsonAt(api, QStringLiteral("inputLabels[15]")), QJsonValue(QStringLiteral("SDI 16")));
    QCOMPARE(api.take(QLatin1String("inputLabels")).toArray().size(), 16);
    QCOMPARE(api.take(QLatin1String("outputNames")).toArray().size(), 16);

    const gw::CtlResult controller = gw::ctl(m_simPort, {QStringLiteral("status")});
    QCOMPARE(controller.code, 0);
    QCOMPARE(api, QJsonDocument::fromJson(controller.out).object());
}

void TestGateway::beforeFirstAnswer()
{
    // A port where nothing answers.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    gw::Gateway gateway;
    QVERIFY(gateway.start(silent.localPort(), {}, false));

    const gw::HttpReply status = gw::http(gateway.httpPort(), "GET", "/api/v1/status");
    QCOMPARE(status.status, 503);
    QVERIFY(!status.json().value(QLatin1String("error")).toString().isEmpty());
    const QJsonObject link = status.json().value(QLatin1String("link")).toObject();
    QCOMPARE(link.value(QLatin1String("state")).toString(), QStringLiteral("none"));
    QVERIFY(link.value(QLatin1String("lastAnswerMs")).isNull());

    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "layout", "args": ["4"]})").status,
             503);
    // Three reads without an answer: offline.
    QTRY_COMPARE_WITH_TIMEOUT(gw::http(gateway.httpPort(), "GET", "/api/v1/status")
                                  .json()
                                  .value(QLatin1String("link"))
                                  .toObject()
                                  .value(QLatin1String("state"))
                                  .toString(),
                              QStringLiteral("offline"), 15000);
}

void TestGateway::commandAnswersMeanSomething()
{
    // A device of this test's own, to stop and kill.
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY2(sim.startOnLoopback(), sim.output().constData());
    gw::Gateway gateway;
    QVERIFY(gateway.start(sim.port()));
    const auto post = [&](const char *json, const QByteArray &query = {}) {
        return gw::http(gateway.httpPort(), "POST", "/api/v1/command" + query, json,
                        {{"Content-Type", "application/json"}});
    };
    const auto layout = [&] { return sim.state()->layoutModeCode; };

    // 200: the device shows it already, and so does the API's status.
    QCOMPARE(post(R"({"command": "layout", "args": ["92"]})").status, 200);
    QCOMPARE(layout(), quint8(92));
    QCOMPARE(jsonAt(gw::http(gateway.httpPort(), "GET", "/api/v1/status").json(),
                    QStringLiteral("layout")),
             QJsonValue(92));
    // A route meant for a window, on a device in switcher mode: shown as
    // the output's route, so not what was asked.
    QCOMPARE(post(R"({"command": "work-mode", "args": ["switcher"]})").status, 200);
    const gw::HttpReply route = post(R"({"command": "route", "args": ["4", "5"]})");
    QCOMPARE(route.status, 504);
    QVERIFY2(route.body.contains("windows[4].source"), route.body.constData());
    QCOMPARE(post(R"({"command": "work-mode", "args": ["multiviewer"]})").status, 200);

    // ?wait=0: accepted, not yet shown.
    QCOMPARE(post(R"({"command": "layout", "args": ["40"]})", "?wait=0").status, 202);
    QTRY_COMPARE_WITH_TIMEOUT(layout(), quint8(40), WaitMs);

    // A device that stops answering: no 200 for what it does not show, and
    // other clients are served while that command waits.
    sim.pause();
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, gateway.httpPort());
    QVERIFY(waiting.waitForConnected(WaitMs));
    const QByteArray body = R"({"command": "layout", "args": ["91"]})";
    waiting.write("POST /api/v1/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                  "application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QCOMPARE(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status, 200);
    QVERIFY2(waiting.bytesAvailable() == 0, waiting.peek(300).constData());
    const gw::HttpReply hung = post(R"({"command": "layout", "args": ["93"]})");
    QCOMPARE(hung.status, 504);
    QVERIFY2(hung.body.contains("layout"), hung.body.constData());
    QTRY_VERIFY_WITH_TIMEOUT(waiting.bytesAvailable() > 0, WaitMs);
    QVERIFY(waiting.readAll().startsWith("HTTP/1.1 504"));
    sim.resume();

    // Gone: 503 with the link once the gateway knows it is offline.
    sim.kill();
    QTRY_VERIFY_WITH_TIMEOUT(
        gw::http(gateway.httpPort(), "GET", "/api/v1/status").body.contains("offline"), 10000);
    const gw::HttpReply offline = post(R"({"command": "layout", "args": ["41"]})");
    QCOMPARE(offline.status, 503);
    QVERIFY2(offline.body.contains("offline"), offline.body.constData());
}

void TestGateway::commandReachesDevice()
{
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    const gw::HttpReply ok =
        gw::command(gateway.httpPort(), R"({"command": "layout", "args": ["92"]})");
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.json(), (QJsonObject{{QStringLiteral("ok"), true}}));
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("layout")), QJsonValue(92), WaitMs);

    // A two-word command and a text with a space.
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "umd-text", "args": ["2", "CAM 2"]})")
                 .status,
             200);
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "color umd-text", "args": []})").status,
             400);
    // A known path with a method it does not take.
    const gw::HttpReply wrongMethod = gw::http(gateway.httpPort(), "GET", "/api/v1/command");
    QCOMPARE(wrongMethod.status, 405);
    QCOMPARE(wrongMethod.header("Allow"), QByteArray("POST"));
    QCOMPARE(gw::http(gateway.httpPort(), "DELETE", "/api/v1/status").header("Allow"),
             QByteArray("GET"));
    QCOMPARE(
        gw::command(gateway.httpPort(), R"({"command": "work-mode", "args": ["switcher"]})").status,
        200);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("switcherMode")), QJsonValue(true), WaitMs);
    QCOMPARE(device(QStringLiteral("windows[1].umdText")), QJsonValue(QStringLiteral("CAM 2")));

    // JSON numbers and booleans where the controller takes numbers and on/off.
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "layout", "args": [40]})").status, 200);
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "lock", "args": [true]})").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("layout")), QJsonValue(40), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("locked")), QJsonValue(true), WaitMs);
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "lock", "args": [false]})").status,
             200);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("locked")), QJsonValue(false), WaitMs);
}

void TestGateway::refusalsSendNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    // The controller's own message for the same words (checked with
    // --dry-run), or the start of the expected message.
    QTest::addColumn<QStringList>("controller");
    QTest::addColumn<QString>("message");

    const QByteArray json("application/json");
    QTest::newRow("layout code") << QByteArray(R"({"command": "layout", "args": ["93x"]})") << json
                                 << 400 << words("layout 93x") << QString();
    QTest::newRow("missing argument") << QByteArray(R"({"command": "route", "args": ["3"]})")
                                      << json << 400 << words("route 3") << QString();
    QTest::newRow("text too long")
        << QByteArray(R"({"command": "umd-text", "args": ["1", "NINE CHAR"]})") << json << 400
        << QStringList{QStringLiteral("umd-text"), QStringLiteral("1"), QStringLiteral("NINE CHAR")}
        << QString();
    QTest::newRow("ip static that cannot work")
        << QByteArray(R"({"command": "ip static", "args": ["0.0.0.0", "0.0.0.0", "0.0.0.0"]})")
        << json << 400 << words("ip static 0.0.0.0 0.0.0.0 0.0.0.0") << QString();
    QTest::newRow("colour name") << QByteArray(R"({"command": "color", "args": ["umd-text", "0",
                                                 "Mauve"]})")
                                 << json << 400 << words("color umd-text 0 Mauve") << QString();
    QTest::newRow("scan is not offered")
        << QByteArray(R"({"command": "scan"})") << json << 400 << QStringList()
        << QStringLiteral("COMMAND: 'scan' is unknown (allowed: layout, route,");
    QTest::newRow("snapshot is not offered")
        << QByteArray(R"({"command": "snapshot restore", "args": ["/etc/passwd"]})") << json << 400
        << QStringList() << QStringLiteral("COMMAND: 'snapshot' is unknown (allowed: layout,");
    QTest::newRow("not JSON") << QByteArray("{\"command\": ") << json << 400 << QStringList()
                              << QStringLiteral("body: not a JSON object: ");
    QTest::newRow("a fraction as argument")
        << QByteArray(R"({"command": "layout", "args": [9.5]})") << json << 400 << QStringList()
        << QStringLiteral("args[0]: not a string, whole number or boolean");
    QTest::newRow("an object as argument")
        << QByteArray(R"({"command": "layout", "args": [{"code": 92}]})") << json << 400
        << QStringList() << QStringLiteral("args[0]: not a string, whole number or boolean");
    QTest::newRow("unknown key") << QByteArray(R"({"command": "layout", "arg": ["92"]})") << json
                                 << 400 << QStringList() << QStringLiteral("'arg': unexpected key");
    QTest::newRow("a key twice")
        << QByteArray(R"({"command": "layout", "args": ["92"], "command": "lock"})") << json << 400
        << QStringList() << QStringLiteral("'command': given twice");
    QTest::newRow("a key twice, one escaped")
        << QByteArray(R"({"args": ["on"], "comm\u0061nd": "lock", "command": "border"})") << json
        << 400 << QStringList() << QStringLiteral("'command': given twice");
    QTest::newRow("an empty body")
        << QByteArray() << json << 400 << QStringList() << QStringLiteral("body: empty");
    QTest::newRow("not declared JSON")
        << QByteArray(R"({"command": "layout", "args": ["92"]})") << QByteArray("text/plain") << 415
        << QStringList() << QStringLiteral("Content-Type: 'text/plain'");
}

void TestGateway::refusalsSendNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QStringList, controller);
    QFETCH(QString, message);

    FakeDevice device;
    QVERIFY(device.isListening());
    gw::Gateway gateway;
    QVERIFY(gateway.start(device.port(), {}, false));
    QTRY_VERIFY_WITH_TIMEOUT(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status == 200,
                             WaitMs);

    const gw::HttpReply reply = gw::http(gateway.httpPort(), "POST", "/api/v1/command", body,
                                         {{"Content-Type", contentType}});
    QCOMPARE(reply.status, status);
    const QString error = reply.json().value(QLatin1String("error")).toString();
    if (!controller.isEmpty()) {
        const gw::CtlResult ctl =
            gw::ctl(device.port(), QStringList{QStringLiteral("--dry-run")} + controller);
        QCOMPARE(ctl.code, 2);
        QCOMPARE(QStringLiteral("lv4420ctl: ") + error + QLatin1Char('\n'),
                 QString::fromUtf8(ctl.err));
    } else {
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    // A command after it arrives alone: the refused one sent nothing.
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "border", "args": ["on"]})").status,
             200);
    QTRY_VERIFY_WITH_TIMEOUT(device.codes().contains(lv::CmdBorderColor), WaitMs);
    QList<int> commands = device.codes();
    commands.removeAll(lv::CmdReadAll);
    QCOMPARE(commands, QList<int>{lv::CmdBorderColor});
}

void TestGateway::eventFeed()
{
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    gw::EventFeed feed;
    feed.open(gateway.httpPort());
    const auto any = [](const QJsonObject &) { return true; };
    QTRY_VERIFY_WITH_TIMEOUT(feed.has("link", any), WaitMs);
    QCOMPARE(feed.status(), 200);
    QCOMPARE(feed.events().value(0).name, QByteArray("status"));
    QCOMPARE(feed.events().value(0).data.value(QLatin1String("layout")).toInt(), 160);
    QCOMPARE(feed.events().value(1).data.value(QLatin1String("state")).toString(),
             QStringLiteral("online"));

    // A change made by someone else shows in the feed.
    const int seen = int(feed.events().size());
    QCOMPARE(gw::ctl(m_simPort, words("layout 4")).code, 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        feed.has(
            "status",
            [](const QJsonObject &s) { return s.value(QLatin1String("layout")).toInt() == 4; },
            seen),
        WaitMs);

    // A command sent without waiting: the feed says when it was applied.
    QCOMPARE(gw::http(gateway.httpPort(), "POST", "/api/v1/command?wait=0",
                      R"({"command": "layout", "args": ["90"]})",
                      {{"Content-Type", "application/json"}})
                 .status,
             202);
    QTRY_VERIFY_WITH_TIMEOUT(
        feed.has("command",
                 [](const QJsonObject &c) {
                     return c.value(QLatin1String("outcome")).toString() ==
                                QLatin1String("applied") &&
                            c.value(QLatin1String("command")).toArray().first().toString() ==
                                QLatin1String("layout 90");
                 }),
        WaitMs);
}

void TestGateway::salvosOverHttp()
{
    // A device of this test's own, to pause; salvos kept in a state file.
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY2(sim.startOnLoopback(), sim.output().constData());
    const QString stateFile = m_dir.filePath(QStringLiteral("salvos.json"));
    const QStringList options = {QStringLiteral("--state-file"), stateFile};
    auto gateway = std::make_unique<gw::Gateway>();
    QVERIFY(gateway->start(sim.port(), options));
    gw::EventFeed feed;
    QVERIFY(feed.listen(gateway->httpPort()));
    const auto call = [&](const QByteArray &method, const QByteArray &path,
                          const QByteArray &body = "{}") {
        return gw::http(gateway->httpPort(), method, "/api/v1/salvos" + path, body,
                        {{"Content-Type", "application/json"}});
    };
    const auto salvoEvent = [&](const char *name, const char *action) {
        return feed.has("salvo", [=](const QJsonObject &e) {
            return e.value(QLatin1String("name")) == QLatin1String(name) &&
                   e.value(QLatin1String("action")) == QLatin1String(action);
        });
    };

    const QByteArray news = R"({"layout": 92, "routes": [{"output": 1, "input": 5},
        {"output": 2, "input": 6}, {"output": 3, "input": 7}],
        "labels": [{"window": 1, "text": "CAM 5"}]})";
    QCOMPARE(call("PUT", "/news", news).status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(salvoEvent("news", "stored"), WaitMs);
    QCOMPARE(jsonAt(call("GET", "").json(), QStringLiteral("salvos[0].name")),
             QJsonValue(QStringLiteral("news")));

    // Taken: 200 once the device shows every part of it.
    const gw::HttpReply taken = call("POST", "/news/take");
    QVERIFY2(taken.status == 200, taken.body.constData());
    const QJsonObject state = gw::deviceState(sim.port());
    QCOMPARE(jsonAt(state, QStringLiteral("layout")), QJsonValue(92));
    QCOMPARE(jsonAt(state, QStringLiteral("windows[0].source")), QJsonValue(5));
    QCOMPARE(jsonAt(state, QStringLiteral("windows[1].source")), QJsonValue(6));
    QCOMPARE(jsonAt(state, QStringLiteral("windows[2].source")), QJsonValue(7));
    QCOMPARE(jsonAt(state, QStringLiteral("windows[0].umdText")),
             QJsonValue(QStringLiteral("CAM 5")));
    QTRY_VERIFY_WITH_TIMEOUT(salvoEvent("news", "taken"), WaitMs);

    // Stored from the device: its working mode and all 16 routes.
    const gw::HttpReply stored = call("POST", "/now/store");
    QCOMPARE(stored.status, 200);
    QCOMPARE(jsonAt(stored.json(), QStringLiteral("mode")),
             QJsonValue(QStringLiteral("multiviewer")));
    QCOMPARE(stored.json().value(QLatin1String("routes")).toArray().size(), 16);
    QCOMPARE(jsonAt(stored.json(), QStringLiteral("routes[1].input")), QJsonValue(6));

    // Refused, and nothing kept or sent.
    QCOMPARE(call("PUT", "/bad", R"({"routes": [{"output": 17, "input": 1}]})").status, 400);
    QCOMPARE(call("PUT", "/bad", R"({"routes": [], "colour": 1})").status, 400);
    QCOMPARE(call("PUT", "/bad", "[]").status, 400);
    QCOMPARE(call("PUT", "/.hidden", news).status, 404);
    QCOMPARE(call("GET", "/bad").status, 404);
    QCOMPARE(call("POST", "/bad/take").status, 404);
    QCOMPARE(gw::http(gateway->httpPort(), "POST", "/api/v1/salvos/news/take", {},
                      {{"Content-Type", "text/plain"}})
                 .status,
             415);
    QCOMPARE(call("GET", "/news/take").header("Allow"), QByteArray("POST"));

    // Kept across a restart; deleted.
    gateway->stop();
    gateway = std::make_unique<gw::Gateway>();
    QVERIFY(gateway->start(sim.port(), options));
    QCOMPARE(call("GET", "/news").json(), QJsonDocument::fromJson(news).object());
    QCOMPARE(call("DELETE", "/now").status, 200);
    QCOMPARE(call("GET", "/now").status, 404);

    // A device that falls silent: 504, and every part of the salvo is
    // unconfirmed, whatever its last reply happened to show.
    sim.pause();
    const gw::HttpReply unmet = call("POST", "/news/take");
    QCOMPARE(unmet.status, 504);
    QVERIFY2(unmet.body.contains("no reply from the device") &&
                 unmet.body.contains("route input 5 to window 1"),
             unmet.body.constData());
    sim.resume();
}

void TestGateway::labelsOverHttp()
{
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    const auto put = [&](const QByteArray &type, const QByteArray &body) {
        return gw::http(gateway.httpPort(), "PUT", "/api/v1/labels", body,
                        {{"Content-Type", type}});
    };
    const gw::HttpReply first = gw::http(gateway.httpPort(), "GET", "/api/v1/labels");
    QCOMPARE(jsonAt(first.json(), QStringLiteral("inputs[15]")),
             QJsonValue(QStringLiteral("SDI 16")));

    // CSV in, CSV out, and into the status document.
    const gw::HttpReply csv =
        put("text/csv", "input,label\n2,\"CAM, 2\"\n3,\"Tele \"\"Box\"\"\"\n");
    QVERIFY2(csv.status == 200, csv.body.constData());
    const QByteArray back = gw::http(gateway.httpPort(), "GET", "/api/v1/labels?format=csv").body;
    QVERIFY2(back.startsWith("input,label\n1,\"SDI 1\"\n2,\"CAM, 2\"\n3,\"Tele \"\"Box\"\"\"\n"),
             back.constData());
    QTRY_COMPARE_WITH_TIMEOUT(jsonAt(gw::http(gateway.httpPort(), "GET", "/api/v1/status").json(),
                                     QStringLiteral("inputLabels[1]")),
                              QJsonValue(QStringLiteral("CAM, 2")), WaitMs);

    // JSON: some inputs and switcher output names.
    const gw::HttpReply json =
        put("application/json", R"({"inputs": {"16": "GFX"}, "outputNames": {"1": "MON A"}})");
    QCOMPARE(jsonAt(json.json(), QStringLiteral("inputs[15]")), QJsonValue(QStringLiteral("GFX")));
    QCOMPARE(jsonAt(json.json(), QStringLiteral("outputNames[0]")),
             QJsonValue(QStringLiteral("MON A")));

    // Refused whole.
    QCOMPARE(put("text/csv", "1,ok\n17,no\n").status, 400);
    QCOMPARE(put("application/json", R"({"inputs": {"0": "no"}})").status, 400);
    QCOMPARE(put("application/json", R"({"inputs": {"1": "a\u0007b"}})").status, 400);
    QCOMPARE(put("text/plain", "1,no").status, 415);
    QCOMPARE(jsonAt(gw::http(gateway.httpPort(), "GET", "/api/v1/labels").json(),
                    QStringLiteral("inputs[0]")),
             QJsonValue(QStringLiteral("SDI 1")));
}

void TestGateway::eventFeedPlaces()
{
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    std::vector<std::unique_ptr<gw::EventFeed>> feeds;
    for (int i = 0; i < ApiState::MaxFeedClients; ++i) {
        feeds.push_back(std::make_unique<gw::EventFeed>());
        feeds.back()->open(gateway.httpPort());
        QTRY_COMPARE_WITH_TIMEOUT(feeds.back()->status(), 200, WaitMs);
    }
    // All places taken: a fifth feed is refused, and the status still answers.
    const gw::HttpReply fifth = gw::http(gateway.httpPort(), "GET", "/api/v1/events");
    QCOMPARE(fifth.status, 503);
    QVERIFY(fifth.json()
                .value(QLatin1String("error"))
                .toString()
                .contains(QString::number(ApiState::MaxFeedClients)));
    QCOMPARE(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status, 200);
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "layout", "args": ["4"]})").status,
             200);

    // A client that leaves frees its place.
    feeds.front()->socket().abort();
    std::unique_ptr<gw::EventFeed> again;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (again && again->status() == 200)
                return true;
            if (!again || again->status() != 0) {
                again = std::make_unique<gw::EventFeed>();
                again->open(gateway.httpPort());
            }
            return false;
        }(),
        WaitMs);
    QCOMPARE(gateway.stop(), 0);
}

void TestGateway::slowClientsDoNotStall()
{
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort));
    const auto connected = [&] {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, gateway.httpPort());
        return socket->waitForConnected(WaitMs) ? std::move(socket) : nullptr;
    };
    // Clients that send a request a byte at a time, and more that never
    // send anything than the gateway keeps connections for.
    std::vector<std::unique_ptr<QTcpSocket>> slow, idle;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(connected());
        QVERIFY(slow.back());
        slow.back()->write("GET /api/v1/status HTTP/1.1\r\nX-Slow: ");
        QVERIFY(slow.back()->waitForBytesWritten(WaitMs));
    }
    // Answered after the gateway has read what the slow ones sent so far.
    QCOMPARE(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status, 200);
    for (int i = 0; i < 300; ++i) {
        idle.push_back(connected());
        QVERIFY(idle.back());
    }
    for (auto &s : slow)
        s->write("a");
    // The status is answered all the same, and the clients that waited
    // longest without a request were let go to make room.
    QCOMPARE(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(idle.front()->state(), QAbstractSocket::UnconnectedState, WaitMs);
    QCOMPARE(idle.back()->state(), QAbstractSocket::ConnectedState);
    // A slow client that finishes its request is answered.
    slow.back()->write("b\r\nConnection: close\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(slow.back()->bytesAvailable() > 0, WaitMs);
    QVERIFY(slow.back()->readAll().startsWith("HTTP/1.1 200"));
}

void TestGateway::tokenRules()
{
    const QByteArray token("s3cret-token-0123456789");
    const QString tokenFile = m_dir.filePath(QStringLiteral("token"));
    {
        QFile f(tokenFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(token + "\nsecond line\n");
    }
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort, {QStringLiteral("--token-file"), tokenFile}));
    const quint16 port = gateway.httpPort();
    const QByteArray bearer = "Bearer " + token;

    const gw::HttpReply none = gw::http(port, "GET", "/api/v1/status");
    QCOMPARE(none.status, 401);
    QCOMPARE(none.header("WWW-Authenticate"), QByteArray("Bearer"));
    QVERIFY(!none.body.contains(token));
    QCOMPARE(
        gw::http(port, "GET", "/api/v1/status", {}, {{"Authorization", "Bearer wrong"}}).status,
        401);
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {}, {{"Authorization", token}}).status, 401);
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {}, {{"Authorization", bearer}}).status, 200);
    // A token also lets a request through under another host name.
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {},
                      {{"Authorization", bearer}, {"Host", "gateway.studio:8420"}})
                 .status,
             200);

    // Refused without the token: nothing done.
    QCOMPARE(gw::command(port, R"({"command": "layout", "args": ["4"]})").status, 401);
    QCOMPARE(
        gw::command(port, R"({"command": "layout", "args": ["4"]})", {{"Authorization", bearer}})
            .status,
        200);
    QTRY_COMPARE_WITH_TIMEOUT(device(QStringLiteral("layout")), QJsonValue(4), WaitMs);

    // Too long a body: 413, with or without the token.
    const QByteArray big(70 * 1024, ' ');
    QCOMPARE(gw::command(port, big).status, 413);
    QCOMPARE(gw::command(port, big, {{"Authorization", bearer}}).status, 413);

    // A chunked body is refused before it is read: the answer comes while
    // the client is still sending its first megabytes.
    QTcpSocket chunked;
    chunked.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(chunked.waitForConnected(WaitMs));
    chunked.write("POST /api/v1/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                  "application/json\r\nTransfer-Encoding: chunked\r\nAuthorization: " +
                  bearer + "\r\n\r\n");
    const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, ' ') + "\r\n";
    QByteArray answer;
    for (int i = 0; i < 200 && !answer.contains("\r\n\r\n"); ++i) {
        if (chunked.state() == QAbstractSocket::ConnectedState)
            chunked.write(chunk);
        chunked.waitForReadyRead(50);
        answer += chunked.readAll();
    }
    QVERIFY2(answer.startsWith("HTTP/1.1 411"), answer.left(200).constData());

    // Guessing: every wrong token is refused and told in the log, and the
    // right one still works.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(gw::http(port, "GET", "/api/v1/status", {},
                          {{"Authorization", "Bearer guess-" + QByteArray::number(i)}})
                     .status,
                 401);
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {}, {{"Authorization", bearer}}).status, 200);
    QByteArray log;
    QTRY_VERIFY_WITH_TIMEOUT((log += gateway.process().errors())
                                 .contains("request(s) without a valid token from 127.0.0.1"),
                             WaitMs);

    // Without a token (loopback), only loopback host names are served.
    gw::Gateway open;
    QVERIFY(open.start(m_simPort));
    QCOMPARE(gw::http(open.httpPort(), "GET", "/api/v1/status", {}, {{"Host", "localhost"}}).status,
             200);
    QCOMPARE(gw::http(open.httpPort(), "GET", "/api/v1/status", {},
                      {{"Host", "rebound.example.com:8420"}})
                 .status,
             403);
    QCOMPARE(gw::command(open.httpPort(), big).status, 413);
}

void TestGateway::refusedStarts_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    const QString shortToken = m_dir.filePath(QStringLiteral("short"));
    {
        QFile f(shortToken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tooshort\n");
    }
    const QStringList device{QStringLiteral("--device"), QStringLiteral("127.0.0.1")};
    QTest::newRow("any address without a token")
        << device + words("--http 0.0.0.0:0")
        << QStringLiteral("--http: 0.0.0.0 is reachable from other hosts, so every request needs "
                          "a token: give --token-file FILE");
    QTest::newRow("a LAN address without a token")
        << device + words("--http 192.0.2.10:8420") << QStringLiteral("--http: 192.0.2.10 is");
    QTest::newRow("short token") << device + QStringList{QStringLiteral("--token-file"), shortToken}
                                 << QStringLiteral("--token-file: the first line of");
    QTest::newRow("missing token file")
        << device +
               QStringList{QStringLiteral("--token-file"), m_dir.filePath(QStringLiteral("no"))}
        << QStringLiteral("--token-file: cannot read");
    QTest::newRow("no device") << words("--http 127.0.0.1:0")
                               << QStringLiteral("--device: missing (allowed: one of --device "
                                                 "ADDR, --serial PATH)");
    QTest::newRow("device and serial")
        << device + words("--serial /dev/null") << QStringLiteral("--device: not with --serial");
    QTest::newRow("broadcast device") << words("--device 255.255.255.255")
                                      << QStringLiteral("--device: '255.255.255.255' is not one");
    QTest::newRow("port out of range") << device + words("--port 0")
                                       << QStringLiteral("--port: '0' is out of range (allowed: "
                                                         "1-65535)");
    QTest::newRow("mapping") << device + words("--tsl-map outputs")
                             << QStringLiteral("--tsl-map: 'outputs' is not allowed (allowed: "
                                               "inputs, windows)");
    QTest::newRow("tally") << device + words("--tsl-tally middle")
                           << QStringLiteral("--tsl-tally: 'middle' is not allowed (allowed: "
                                             "right, text, left)");
    QTest::newRow("HTTP without port") << device + words("--http 127.0.0.1")
                                       << QStringLiteral("--http: '127.0.0.1' is not HOST:PORT");
    QTest::newRow("metrics off loopback without a token")
        << device + words("--metrics 0.0.0.0:9420")
        << QStringLiteral("--metrics: 0.0.0.0 is reachable from other hosts");
    const QString badSettings = m_dir.filePath(QStringLiteral("bad.conf"));
    {
        QFile f(badSettings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# studio A\ndevice = 127.0.0.1\ntoken = secret\n");
    }
    QTest::newRow("a settings file with an unknown key")
        << QStringList{QStringLiteral("--config"), badSettings}
        << badSettings + QStringLiteral(":3: 'token' is not a setting");
    QTest::newRow("a settings file that is missing")
        << QStringList{QStringLiteral("--config"), m_dir.filePath(QStringLiteral("none.conf"))}
        << QStringLiteral("--config: cannot read");
    // Neither waits on a pipe nor reads a device without end.
    QTest::newRow("a device as settings file")
        << words("--config /dev/zero")
        << QStringLiteral("--config: '/dev/zero' is not a regular file");
    const QString pipe = m_dir.filePath(QStringLiteral("token-pipe"));
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QTest::newRow("a pipe as token file")
        << device + QStringList{QStringLiteral("--token-file"), pipe}
        << QStringLiteral("--token-file: '%1' is not a regular file").arg(pipe);
}

void TestGateway::settingsFileAndMetrics()
{
    // A device of this test's own, to stop; the gateway's settings in a
    // file, one of them overridden on the command line.
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY2(sim.startOnLoopback(), sim.output().constData());
    const QString settings = m_dir.filePath(QStringLiteral("studio.conf"));
    {
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# one device\ndevice = 127.0.0.1\nport = " + QByteArray::number(sim.port()) +
                "\nlocal-port = 0\nheartbeat-ms = 5000\nmetrics = 127.0.0.1:0\n"
                "tsl-udp = 127.0.0.1:0\n");
    }
    gw::Gateway gateway;
    QVERIFY(gateway.startWith({QStringLiteral("--config"), settings,
                               QStringLiteral("--heartbeat-ms"), QStringLiteral("200")}));
    const quint16 metricsPort = quint16(gateway.process()
                                            .lineAfter(QStringLiteral("metrics on "))
                                            .section(QLatin1Char(':'), 1)
                                            .section(QLatin1Char(' '), 0, 0)
                                            .toUInt());
    QVERIFY(metricsPort != 0);
    const auto metric = [&](const QByteArray &series) {
        const gw::HttpReply r = gw::http(metricsPort, "GET", "/metrics");
        for (const QByteArray &line : r.body.split('\n')) {
            if (line.startsWith(series + ' '))
                return line.mid(series.size() + 1);
        }
        return QByteArray("absent");
    };
    const QByteArray device = "device=\"" + sim.state()->deviceName.toUtf8() + '"';
    const QByteArray offline = "lv4420_gateway_link_state{" + device + R"(,state="offline"})";
    QCOMPARE(metric("lv4420_gateway_link_state{" + device + R"(,state="online"})"),
             QByteArray("1"));
    QCOMPARE(metric("lv4420_gateway_tsl_listening{" + device + "}"), QByteArray("1"));
    // The command line's heartbeat (200 ms) won over the file's (5 s).
    QTRY_VERIFY_WITH_TIMEOUT(
        metric("lv4420_gateway_read_alls_sent_total{" + device + "}").toInt() > 5, WaitMs);

    // The device stops answering and comes back: the metrics follow.
    sim.pause();
    QTRY_COMPARE_WITH_TIMEOUT(metric(offline), QByteArray("1"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        metric("lv4420_gateway_read_alls_missed_total{" + device + "}").toInt() > 0, WaitMs);
    sim.resume();
    QTRY_COMPARE_WITH_TIMEOUT(metric(offline), QByteArray("0"), WaitMs);
    QVERIFY(metric("lv4420_gateway_heartbeat_answer_seconds_count{" + device + "}").toInt() > 0);

    // Only /metrics is served there, and only to loopback names.
    QCOMPARE(gw::http(metricsPort, "GET", "/api/v1/status").status, 404);
    QCOMPARE(gw::http(metricsPort, "GET", "/metrics", {}, {{"Host", "example.com"}}).status, 403);
    QVERIFY(metric("lv4420_gateway_http_requests_total{" + device +
                   R"(,path="other",code="404"})") == "1");

    // The API's port serves them too, counting its own answers.
    QCOMPARE(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status, 200);
    const gw::HttpReply page = gw::http(gateway.httpPort(), "GET", "/metrics");
    QCOMPARE(page.status, 200);
    QVERIFY2(page.body.contains("lv4420_gateway_http_requests_total{" + device +
                                R"(,path="/api/v1/status",code="200"} 1)"),
             page.body.constData());
}

void TestGateway::refusedStarts()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QProcess p;
    p.start(QStringLiteral(GATEWAY_PATH), options);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("lv4420-gateway: ") + message), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
}

void TestGateway::pacingKeepsNewest()
{
    FakeDevice device;
    QVERIFY(device.isListening());
    gw::Gateway gateway;
    QVERIFY(gateway.start(device.port(), {}, false));
    QTRY_VERIFY_WITH_TIMEOUT(gw::http(gateway.httpPort(), "GET", "/api/v1/status").status == 200,
                             WaitMs);

    // 200 label changes for windows 1 and 2 (inputs 1 and 2) at once.
    constexpr int Changes = 200;
    QUdpSocket sender;
    for (int i = 0; i < Changes; ++i) {
        const QByteArray packet =
            v5({{1, 0, QStringLiteral("A%1").arg(i)}, {2, 0, QStringLiteral("B%1").arg(i)}});
        sender.writeDatagram(packet, QHostAddress::LocalHost, gateway.tslUdpPort());
    }
    const QString lastA = QStringLiteral("A%1").arg(Changes - 1);
    const QString lastB = QStringLiteral("B%1").arg(Changes - 1);
    QTRY_COMPARE_WITH_TIMEOUT(device.state().status().windows[0].umdText, lastA, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(device.state().status().windows[1].umdText, lastB, WaitMs);

    // Each window's labels arrive in order, none older after a newer one,
    // and far fewer than were sent: pending values were replaced.
    QMap<int, int> lastNumber;
    int texts = 0;
    for (const QByteArray &frame : device.framesWithCode(lv::CmdUmdText)) {
        const auto [window, text] = umdTextOf(frame);
        const int number = text.mid(1).toInt();
        QVERIFY2(number > lastNumber.value(window, -1), qPrintable(text));
        lastNumber[window] = number;
        ++texts;
    }
    QCOMPARE(lastNumber.value(1), Changes - 1);
    QCOMPARE(lastNumber.value(2), Changes - 1);
    QVERIFY2(texts < Changes, qPrintable(QString::number(texts)));
}

void TestGateway::overSerialLine()
{
    SimProcess sim{QStringLiteral(SIM_PATH)};
    QVERIFY(sim.start({QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--serial")}));
    const quint16 udp = sim.port();
    gw::Gateway gateway;
    QVERIFY(gateway.startWith({QStringLiteral("--serial"), sim.ptyPath(),
                               QStringLiteral("--heartbeat-ms"), QStringLiteral("500")}));
    QCOMPARE(gateway.process().lineAfter(QStringLiteral("device serial ")).isEmpty(), false);

    // Many changes at once: the line takes one frame after the other, the
    // newest values reach the device.
    for (int i = 0; i < 50; ++i)
        gw::sendDatagram(gateway.tslUdpPort(),
                         v5({{1, textTally(1), QStringLiteral("SER %1").arg(i)}}));
    QTRY_COMPARE_WITH_TIMEOUT(jsonAt(gw::deviceState(udp), QStringLiteral("windows[0].umdText")),
                              QJsonValue(QStringLiteral("SER 49")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        jsonAt(gw::deviceState(udp), QStringLiteral("windows[0].umdBackgroundColor")),
        QJsonValue(2), 10000);
    QCOMPARE(gw::command(gateway.httpPort(), R"({"command": "layout", "args": ["4"]})").status,
             200);
    QTRY_COMPARE_WITH_TIMEOUT(jsonAt(gw::deviceState(udp), QStringLiteral("layout")), QJsonValue(4),
                              10000);
    QCOMPARE(gateway.stop(), 0);
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TestGateway)
#include "tst_gateway.moc"
