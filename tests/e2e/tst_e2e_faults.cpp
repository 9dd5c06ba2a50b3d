// Faults and load around a running panel: the serial adapter pulled while
// connected, a datagram flood at the command port, a storm of replies from
// the selected device, and the device going away and coming back.

#include "e2esupport.h"
#include "link/frame.h"
#include "panel/lvx_widget.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "settings/setwidget.h"
#include "support/fakedevice.h"
#include "support/hostiledatagrams.h"
#include "support/pty.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <sys/resource.h>

using namespace e2e;

namespace
{

constexpr int SaveCustomCode = 0x58;
constexpr int DiscoveryCode = 0xFF;

// CPU time (user and system) this process has used, in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Resident memory of this process in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QPushButton *connectButton()
{
    return settingsWindow()->findChild<QPushButton *>(QStringLiteral("btn_connect"));
}

bool pendingInput(LVX_Widget &panel)
{
    for (QUdpSocket *socket : panel.findChildren<QUdpSocket *>()) {
        if (socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams())
            return true;
    }
    return false;
}

// Lets the panel read what waits at its sockets (at most one second).
bool drained(LVX_Widget &panel)
{
    QElapsedTimer timer;
    timer.start();
    while (pendingInput(panel) && timer.elapsed() < 1000)
        QCoreApplication::processEvents();
    return !pendingInput(panel);
}

} // namespace

class E2eFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { dropFrameLines(); }

    // The adapter goes away while connected: the port is closed, CONNECT
    // shows again, the panel idles; a new adapter connects and carries frames.
    void serialAdapterPulled()
    {
        FakeDevice device;
        std::unique_ptr<LVX_Widget> panel = startPanel(device.endpoints());
        auto pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isOpen());
        QVERIFY(connectSerial(*panel, pty->slavePath()));
        QCOMPARE(connectButton()->text(), QStringLiteral("DISCONNECT"));

        pty->closeMaster();
        QTRY_VERIFY(!settingsWindow()->serialPort()->isOpen());
        QCOMPARE(connectButton()->text(), QStringLiteral("CONNECT"));
        QVERIFY(!connectButton()->toolTip().isEmpty());

        // The next second: the event loop runs, the panel should not.
        const double before = cpuMs();
        QTest::qWait(1000);
        const double used = cpuMs() - before;
        QVERIFY2(used < 100,
                 qPrintable(QStringLiteral("%1 ms of CPU in one idle second").arg(used)));

        pty.reset();
        PtyPair second;
        QVERIFY(second.isOpen());
        auto *port = settingsWindow()->findChild<QComboBox *>(QStringLiteral("comCOM"));
        port->lineEdit()->clear();
        QTest::keyClicks(port->lineEdit(), second.slavePath());
        QTest::mouseClick(connectButton(), Qt::LeftButton);
        QVERIFY(settingsWindow()->serialPort()->isOpen());
        click(*panel, QStringLiteral("btn_scan"));
        QByteArray frame;
        QTRY_COMPARE((frame += second.readAvailable()).size(), 20);
        QCOMPARE(int(uchar(frame.at(16))), DiscoveryCode);
        QVERIFY(device.frames().isEmpty());
    }

    // 20,000 datagrams from a stranger at the command port: valid frames,
    // garbage, false headers and oversized datagrams. Nothing of it shows,
    // memory stays flat, and a click still reaches the device at once. (How
    // fast the panel reads such a flood is measured by bench/bench_flood.)
    void datagramFlood()
    {
        FakeDevice device;
        std::unique_ptr<LVX_Widget> panel = startPanel(device.endpoints());
        QVERIFY(scanAndRead(*panel, QStringLiteral("QUAD SPLIT------127.0.0.1"),
                            QStringLiteral("SDI 1")));
        const quint16 commandPort = device.commandPort();
        QVERIFY(commandPort != 0);

        QUdpSocket stranger;
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        HostileDatagrams flood;
        const qint64 rssBefore = residentKiB();
        int sent = 0;
        for (int k = 0; k < 20000; ++k) {
            if (stranger.writeDatagram(flood.next(), QHostAddress::LocalHost, commandPort) > 0)
                ++sent;
            // In bursts the system's receive buffer holds, so that the
            // panel reads every datagram rather than the system dropping them.
            if (k % 50 == 49)
                QVERIFY(drained(*panel));
        }
        QVERIFY(drained(*panel));
        QVERIFY(sent > 19000);
        const qint64 grown = residentKiB() - rssBefore;
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine to catch late
        // uses, so resident memory says nothing about the panel's own growth.
        Q_UNUSED(grown)
#else
        QVERIFY2(grown < 5 * 1024, qPrintable(QStringLiteral("%1 KiB more resident").arg(grown)));
#endif

        // The stranger's state never reached the pages.
        QCOMPARE(panel->findChild<QLineEdit *>("lineEdit_sdi1")->text(), QStringLiteral("SDI 1"));
        QVERIFY(!panel->isApplyingStatus());

        device.clearFrames();
        clickAndConfirm(*panel, QStringLiteral("btn_save_to_custom1"));
        QVERIFY(device.waitForFrames(1, 500));
        QCOMPARE(device.codes(), QList<int>{SaveCustomCode});
    }

    // The selected device sends 50 replies in 5 s: clicks keep working
    // while they arrive, the last reply is what shows, and nothing is sent
    // but what the clicks send.
    void replyStorm()
    {
        FakeDevice device;
        std::unique_ptr<LVX_Widget> panel = startPanel(device.endpoints());
        QVERIFY(scanAndRead(*panel, QStringLiteral("QUAD SPLIT------127.0.0.1"),
                            QStringLiteral("SDI 1")));
        device.setAnswering(false);
        device.clearFrames();
        const quint16 commandPort = device.commandPort();

        const auto reply = [&device](int k) {
            StatusPayload s = device.state().status();
            for (int i = 0; i < 16; ++i) {
                s.windows[size_t(i)].umdText = QStringLiteral("R%1 W%2").arg(k).arg(i + 1);
                s.windows[size_t(i)].source = quint8((i + k) % 16 + 1);
            }
            s.outputFormatCode = quint8(k % 2 ? 6 : 7);
            return s.toFrame(1);
        };

        // Replies and clicks come from a timer, so they also happen inside
        // the panel's pauses, as a device's replies do.
        QList<qint64> clickTimes;
        QList<qint64> frameTimes;
        QElapsedTimer clock;
        clock.start();
        connect(&device, &FakeDevice::frameReceived, this, [&](const QByteArray &frame) {
            if (uchar(frame.at(lv::CodeOffset)) == lv::CmdUmdSwitch)
                frameTimes << clock.elapsed();
        });
        int k = 0;
        QTimer storm;
        storm.setInterval(100);
        connect(&storm, &QTimer::timeout, this, [&] {
            if (k >= 50) {
                storm.stop();
                return;
            }
            device.sendTo(reply(k), QHostAddress::LocalHost, commandPort);
            if (k % 5 == 2) {
                clickTimes << clock.elapsed();
                click(*panel, QStringLiteral("btn_sdi1"));
            }
            ++k;
        });
        storm.start();
        // 50 ticks of 100 ms take about 6 s, also on a loaded machine; a
        // panel that held up its event loop for each reply's pause would need
        // 50 s and more.
        QTRY_VERIFY_WITH_TIMEOUT(k == 50, 60000);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));

        QTRY_COMPARE_WITH_TIMEOUT(panel->findChild<QLineEdit *>("lineEdit_sdi1")->text(),
                                  QStringLiteral("R49 W1"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isApplyingStatus(), 5000);
        for (int n = 1; n <= 16; ++n) {
            QCOMPARE(panel->findChild<QLineEdit *>(QStringLiteral("lineEdit_sdi%1").arg(n))->text(),
                     QStringLiteral("R49 W%1").arg(n));
            QCOMPARE(panel->findChild<QComboBox *>(QStringLiteral("comboBox_win_%1").arg(n))
                         ->currentIndex(),
                     (n - 1 + 49) % 16);
        }
        QCOMPARE(panel->findChild<QComboBox *>("comboBox_output_format")->currentIndex(), 8);

        QVERIFY(!device.waitForFrames(int(device.frames().size()) + 1, 300));
        // Each click went out once; an application during which the operator
        // clicked is followed by one read-all, and nothing else is sent.
        const QList<int> codes = device.codes();
        QCOMPARE(codes.count(lv::CmdUmdSwitch), clickTimes.size());
        QVERIFY(codes.count(lv::CmdReadAll) <= clickTimes.size());
        QCOMPARE(codes.count(lv::CmdUmdSwitch) + codes.count(lv::CmdReadAll), codes.size());
        QCOMPARE(frameTimes.size(), clickTimes.size());
        for (int i = 0; i < clickTimes.size(); ++i)
            QVERIFY2(frameTimes.at(i) - clickTimes.at(i) < 500,
                     qPrintable(QStringLiteral("click %1 reached the device after %2 ms")
                                    .arg(i)
                                    .arg(frameTimes.at(i) - clickTimes.at(i))));
    }

    // The simulator dies while the panel runs, commands go nowhere, and a new
    // simulator on the same port is found and read by the next SCANNING. A
    // switch clicked during the outage is still on screen and reaches the
    // new simulator once its reply lacks it.
    void simulatorRestarted()
    {
        Simulator sim;
        QVERIFY2(sim.start({"--bind", "127.0.0.1", "--port", "0"}), sim.output().constData());
        const quint16 port = sim.port();
        std::unique_ptr<LVX_Widget> panel = startPanel(loopbackTo(port));
        const QString item = QStringLiteral("QUAD SPLIT------127.0.0.1");
        QVERIFY(scanAndRead(*panel, item, QStringLiteral("SDI 1")));

        sim.kill();
        // Frames to a port nobody holds: the system answers "unreachable".
        clickAndConfirm(*panel, QStringLiteral("btn_save_to_custom1"));
        click(*panel, QStringLiteral("btn_sdi3"));
        click(*panel, QStringLiteral("btn_scan"));
        QTest::qWait(100);

        QVERIFY2(sim.start({"--bind", "127.0.0.1", "--port", QString::number(port)}),
                 sim.output().constData());
        const CtlResult set = runCtl(
            {"--device", "127.0.0.1", "--port", QString::number(port), "umd-text", "1", "AFTER"});
        QVERIFY2(set.code == 0, set.err.constData());
        QVERIFY(scanAndRead(*panel, item, QStringLiteral("AFTER")));
        QCOMPARE(waitForValue(port, "windows/2/umd", false), QJsonValue(false));
        QCOMPARE(differences(*panel, deviceState(port)), QString());

        // Commands reach the new simulator again.
        click(*panel, QStringLiteral("btn_lock"));
        QCOMPARE(waitForValue(port, "locked", true), QJsonValue(true));
        panel.reset();
        QVERIFY(sim.stop());
    }
};

QTEST_MAIN(E2eFaults)
#include "tst_e2e_faults.moc"
