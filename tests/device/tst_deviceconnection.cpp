// The device connection against the real simulator and a fake device: what
// it wants, what it knows, what it sends again, and whose replies it takes.

#include "device/commands.h"
#include "device/deviceconnection.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"

#include "support/fakedevice.h"
#include "support/simulator.h"

#include <QUdpSocket>
#include <QtTest>
#include <memory>

using namespace lv;

namespace
{

constexpr int HeartbeatMs = 150;
constexpr int WaitMs = 8000;

QByteArray frameOf(const char *line)
{
    return planCommand(QString::fromUtf8(line).split(QLatin1Char(' '))).frames(FrameTarget{})[0];
}

std::unique_ptr<DeviceConnection> connectTo(quint16 port)
{
    LineOptions options;
    options.device = QHostAddress(QHostAddress::LocalHost);
    options.devicePort = port;
    options.localPort = 0;
    options.heartbeatMs = HeartbeatMs;
    auto connection = std::make_unique<DeviceConnection>(options);
    QString note;
    if (!connection->open(&note).isEmpty())
        return nullptr;
    return connection;
}

bool online(DeviceConnection &c)
{
    return QTest::qWaitFor([&] { return c.state() == LinkMonitor::State::Online; }, WaitMs) &&
           c.reported().has_value();
}

} // namespace

class TestDeviceConnection : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { m_sim.kill(); }
    void knownBetweenReplies();
    void lostCommandSentAgainAfterRestart();
    void changeMadeElsewhereIsShown();
    void givenUpAfterTries();
    void olderReplyDoesNotJudge();
    void replyFromAnotherPortIgnored();
    void newTargetDropsWhatWaited();

private:
    // The simulator started and a connection to it online; null on failure.
    std::unique_ptr<DeviceConnection> simulatorOnline()
    {
        if (!m_sim.startOnLoopback())
            return nullptr;
        auto c = connectTo(m_sim.port());
        return c && online(*c) ? std::move(c) : nullptr;
    }

    SimProcess m_sim{QStringLiteral(SIM_PATH)};
};

void TestDeviceConnection::knownBetweenReplies()
{
    auto c = simulatorOnline();
    QVERIFY(c);
    QSignalSpy changes(c.get(), &DeviceConnection::changed);

    // Known at once, reported once the device shows it, wanted until then.
    QVERIFY(c->send(frameOf("umd-text 3 CAM")));
    QCOMPARE(c->known()->windows[2].umdText, QStringLiteral("CAM"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(c->isWanted(CmdUmdText, 3));
    QTRY_VERIFY_WITH_TIMEOUT(c->wanted().isEmpty(), WaitMs);
    QCOMPARE(c->reported()->windows[2].umdText, QStringLiteral("CAM"));
    // The reply changed nothing of what was known: no second change.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(m_sim.state()->windows[2].umdText, QStringLiteral("CAM"));

    // A master switch and a window's own switch, judged together.
    QVERIFY(c->send(frameOf("umd-all off")));
    QVERIFY(c->send(frameOf("umd 3 on")));
    QTRY_VERIFY_WITH_TIMEOUT(c->wanted().isEmpty(), WaitMs);
    QVERIFY(!c->reported()->allUmd);
    QVERIFY(c->reported()->windows[2].umd);
    QVERIFY(!c->reported()->windows[3].umd);
}

void TestDeviceConnection::lostCommandSentAgainAfterRestart()
{
    auto c = simulatorOnline();
    QVERIFY(c);
    QSignalSpy failed(c.get(), &DeviceConnection::failed);

    // The device is gone when the command leaves; it comes back restarted.
    m_sim.kill();
    QVERIFY(c->send(frameOf("layout 4")));
    QVERIFY(c->send(frameOf("color umd-background 5 Red")));
    QTRY_COMPARE_WITH_TIMEOUT(c->state(), LinkMonitor::State::Offline, WaitMs);
    QVERIFY(c->isWanted(CmdLayoutMode, 0));
    QCOMPARE(c->known()->layoutModeCode, quint8(4));
    // The unanswered reads are counted as missed, and the next is timed.
    QTRY_VERIFY_WITH_TIMEOUT(c->counts().readAllsMissed > 0, WaitMs);
    QSignalSpy answered(c.get(), &DeviceConnection::readAllAnswered);

    QVERIFY(m_sim.restart());
    QTRY_VERIFY_WITH_TIMEOUT(c->wanted().isEmpty(), WaitMs);
    QCOMPARE(m_sim.state()->layoutModeCode, quint8(4));
    QCOMPARE(m_sim.state()->windows[4].umdBackgroundColor, quint8(2));
    QCOMPARE(failed.count(), 0);
    QVERIFY(!answered.isEmpty());
    QVERIFY(answered.first().at(0).toLongLong() >= 0);
}

void TestDeviceConnection::changeMadeElsewhereIsShown()
{
    auto c = simulatorOnline();
    QVERIFY(c);
    QSignalSpy changes(c.get(), &DeviceConnection::changed);
    QSignalSpy sent(c.get(), &DeviceConnection::frameSent);

    // Another program renames window 7: the next reply shows it, and
    // nothing is sent back.
    QUdpSocket other;
    other.writeDatagram(frameOf("umd-text 7 OTHER"), QHostAddress::LocalHost, m_sim.port());
    QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), WaitMs);
    QCOMPARE(changes.last().at(1).value<StatusPayload>().windows[6].umdText,
             QStringLiteral("OTHER"));
    QCOMPARE(c->known()->windows[6].umdText, QStringLiteral("OTHER"));
    for (const QList<QVariant> &s : std::as_const(sent))
        QCOMPARE(s.at(0).toInt(), int(CmdReadAll));
}

void TestDeviceConnection::givenUpAfterTries()
{
    // A device that answers every read-all but takes no command.
    FakeDevice device;
    device.setAnswering(false);
    connect(&device, &FakeDevice::frameReceived, &device, [&](const QByteArray &frame) {
        if (uchar(frame[CodeOffset]) == CmdReadAll)
            device.sendStatus();
    });
    auto c = connectTo(device.port());
    QVERIFY(c);
    QVERIFY(online(*c));
    QSignalSpy failed(c.get(), &DeviceConnection::failed);

    QVERIFY(c->send(frameOf("layout 4")));
    QVERIFY(failed.wait(WaitMs));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("layout 4"));
    QCOMPARE(device.framesWithCode(CmdLayoutMode).size(), DeviceConnection::MaxTries);
    QCOMPARE(c->counts().resends, quint64(DeviceConnection::MaxTries - 1));
    QCOMPARE(c->counts().givenUp, quint64(1));
    QVERIFY(c->wanted().isEmpty());
    // Known falls back to what the device reports.
    QCOMPARE(c->known()->layoutModeCode, device.state().status().layoutModeCode);
}

void TestDeviceConnection::olderReplyDoesNotJudge()
{
    // The fake device answers only when told to.
    FakeDevice device;
    device.setAnswering(false);
    QList<QByteArray> readAlls;
    connect(&device, &FakeDevice::frameReceived, &device, [&](const QByteArray &frame) {
        if (uchar(frame[CodeOffset]) == CmdReadAll)
            readAlls.append(frame);
    });
    LineOptions options;
    options.device = QHostAddress(QHostAddress::LocalHost);
    options.devicePort = device.port();
    options.localPort = 0;
    options.heartbeatMs = 0; // read-alls only when the test asks
    DeviceConnection c(options);
    QString note;
    QVERIFY(c.open(&note).isEmpty());
    QTRY_COMPARE(readAlls.size(), 1);
    QVERIFY(device.sendStatus());
    QTRY_VERIFY(c.reported().has_value());

    // A read-all leaves, then the command, then the command's read-back; the
    // reply to the first read-all shows the state from before the command
    // and must not judge it.
    c.protocol()->sendReadAll(1);
    QTRY_COMPARE(readAlls.size(), 2);
    QVERIFY(c.send(frameOf("layout 4")));
    QTRY_COMPARE(readAlls.size(), 3);
    QCOMPARE(device.frames().size(), 4);
    QSignalSpy replies(&c, &DeviceConnection::replied);
    QVERIFY(device.sendStatus());
    QVERIFY(replies.wait());
    QVERIFY(c.isWanted(CmdLayoutMode, 0));
    QCOMPARE(c.known()->layoutModeCode, quint8(4));
    QCOMPARE(device.framesWithCode(CmdLayoutMode).size(), 1);

    // The device takes it; the reply to the read-back clears it.
    device.state().apply(frameOf("layout 4"));
    QVERIFY(device.sendStatus());
    QTRY_VERIFY(c.wanted().isEmpty());
    QCOMPARE(c.reported()->layoutModeCode, quint8(4));
}

void TestDeviceConnection::replyFromAnotherPortIgnored()
{
    auto c = simulatorOnline();
    QVERIFY(c);
    QSignalSpy replies(c.get(), &DeviceConnection::replied);

    // Another program on the device's host forges a reply.
    DeviceModel forged(QStringLiteral("FORGED"));
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 5; ++i)
        other.writeDatagram(forged.statusFrame(1), QHostAddress::LocalHost,
                            c->protocol()->commandPort());
    // Two heartbeats' replies later, none was the forged one.
    QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= 2, WaitMs);
    for (const QList<QVariant> &r : std::as_const(replies))
        QCOMPARE(r.at(0).value<StatusPayload>().deviceName, QStringLiteral("QUAD SPLIT"));
    QCOMPARE(c->reported()->deviceName, QStringLiteral("QUAD SPLIT"));
}

// A connection driving a protocol object its owner points: frames still
// waiting when the owner chooses another device were asked of the one
// before, and none of them reaches the new one.
void TestDeviceConnection::newTargetDropsWhatWaited()
{
    FakeDevice device;
    LVX4420_workdata work(nullptr, device.endpoints());
    DeviceConnection c(&work);
    work.setTarget(QStringLiteral("127.0.0.2"), DeviceAddress1, DeviceAddress2);
    for (int window = 1; window <= 3; ++window)
        work.sendUmdSwitch(1, window, 0); // the first leaves at once, two wait
    QCOMPARE(c.pendingFrames(), 2);
    work.setTarget(QStringLiteral("127.0.0.1"), DeviceAddress1, DeviceAddress2);
    QCOMPARE(c.pendingFrames(), 0);
    QVERIFY(c.wanted().isEmpty());
    work.sendLock(1, 1);
    QTRY_COMPARE(device.framesWithCode(CmdLock).size(), 1);
    // The lock and at most window 1's switch, whichever address that reached.
    QVERIFY(!device.waitForFrames(3, 200));
    for (const QByteArray &frame : device.framesWithCode(CmdUmdSwitch))
        QCOMPARE(int(frame.at(BodyOffset)), 1); // sent to 127.0.0.2 before the change
}

QTEST_GUILESS_MAIN(TestDeviceConnection)
#include "tst_deviceconnection.moc"
