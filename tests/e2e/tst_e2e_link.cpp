// The link label against the real simulator: the panel finds the device by
// itself at start, follows changes made with the controller within two
// heartbeats, does no widget work for a device that did not change, and goes
// stale and offline when the device stops answering (stopped or killed),
// then back online by itself when it answers again.

#include "e2esupport.h"

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "protocol/frames.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"
#include "support/panelharness.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace e2e;

namespace
{

QString linkState(LVX_Widget &w)
{
    return w.findChild<QLabel *>("label_link_state")->property("linkState").toString();
}

QString linkText(LVX_Widget &w)
{
    return w.findChild<QLabel *>("label_link_state")->text();
}

// Milliseconds until the link label shows `state`; -1 when it does not
// within `limitMs`.
qint64 msUntil(LVX_Widget &w, const QString &state, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (linkState(w) != state) {
        if (timer.elapsed() > limitMs)
            return -1;
        QTest::qWait(20);
    }
    return timer.elapsed();
}

// Counts the style changes of every widget and the text and index changes
// of the window's fields and selectors: the widget work a reply causes.
class WidgetWork : public QObject
{
public:
    explicit WidgetWork(LVX_Widget &w)
    {
        qApp->installEventFilter(this);
        for (QLineEdit *edit : w.findChildren<QLineEdit *>())
            connect(edit, &QLineEdit::textChanged, this, [this] { ++changes; });
        for (QComboBox *combo : w.findChildren<QComboBox *>())
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this] { ++changes; });
    }
    ~WidgetWork() override { qApp->removeEventFilter(this); }
    int changes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++changes;
        return QObject::eventFilter(watched, event);
    }
};

// The panel shown and online with the simulator, its heartbeat at 200 ms.
struct ShownPanel {
    Simulator sim;
    std::unique_ptr<LVX_Widget> panel;

    bool start()
    {
        if (!sim.start({"--bind", "127.0.0.1", "--port", "0"}))
            return false;
        panel = startPanel(loopbackTo(sim.port()));
        panel->show();
        if (!QTest::qWaitForWindowActive(panel.get()))
            return false;
        contactDeviceAtStart(*panel, 200, false);
        return QTest::qWaitFor([this] { return linkState(*panel) == QLatin1String("online"); },
                               5000);
    }
};

} // namespace

class E2eLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { dropFrameLines(); }

    // The default heartbeat on the LAN: stale within 3.5 s and offline within
    // 7.5 s of the last answer, online again within a heartbeat of the first.
    void staleOfflineAndBack_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("device stopped") << false;
        QTest::newRow("device killed and restarted") << true;
    }
    void staleOfflineAndBack()
    {
        QFETCH(bool, killed);
        Simulator sim;
        QVERIFY2(sim.start({"--bind", "127.0.0.1", "--port", "0"}), sim.output().constData());
        const quint16 port = sim.port();
        std::unique_ptr<LVX_Widget> panel = startPanel(loopbackTo(port));
        LVX_Widget &w = *panel;
        QCOMPARE(linkState(w), QStringLiteral("none"));
        QCOMPARE(linkText(w), QString());

        // Nobody scans: the panel searches by itself and chooses the one device.
        contactDeviceAtStart(w, -1, false);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QComboBox *>("comboBox_devName")->currentText(),
                                  QStringLiteral("QUAD SPLIT------127.0.0.1"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLineEdit *>("lineEdit_sdi1")->text(),
                                  QStringLiteral("SDI 1"), 5000);
        QCOMPARE(linkState(w), QStringLiteral("online"));
        QCOMPARE(linkText(w), QStringLiteral("LAN 127.0.0.1 · online"));
        QCOMPARE(w.linkMonitor()->heartbeatInterval(), LinkMonitor::LanHeartbeatMs);
        saveScreenshot(w, QStringLiteral("link_online"));

        // The device stops answering just after an answer.
        QSignalSpy answers(w.findChild<LVX4420_workdata *>(), &LVX4420_workdata::on_signals_Data);
        QVERIFY(answers.wait(4000));
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        if (killed)
            sim.kill();
        else
            sim.pause();
        const qint64 stale = msUntil(w, QStringLiteral("stale"), 5000);
        QVERIFY2(stale >= 0, qPrintable(linkText(w)));
        QVERIFY2(sinceAnswer.elapsed() <= 3500 + 300, qPrintable(QString::number(stale)));
        QVERIFY2(linkText(w).startsWith(QStringLiteral("LAN 127.0.0.1 · no answer for ")),
                 qPrintable(linkText(w)));
        saveScreenshot(w, QStringLiteral("link_stale"));
        QVERIFY(msUntil(w, QStringLiteral("offline"), 6000) >= 0);
        QVERIFY2(sinceAnswer.elapsed() <= 7500 + 300,
                 qPrintable(QString::number(sinceAnswer.elapsed())));
        QVERIFY2(linkText(w).startsWith(QStringLiteral("LAN 127.0.0.1 · offline since ")),
                 qPrintable(linkText(w)));
        // Offline cannot be missed: the work area is closed and dimmed with a
        // banner across it; the device bar stays usable.
        auto *workArea = w.findChild<QWidget *>("groupBox_control");
        auto *banner = w.findChild<QLabel *>("label_offline_banner");
        QVERIFY(banner && banner->isVisible());
        const QString since = linkText(w).section(QStringLiteral("since "), 1);
        QCOMPARE(banner->text(),
                 QStringLiteral("No answer from LAN 127.0.0.1 since %1 — changes are not possible")
                     .arg(since));
        QVERIFY(!workArea->isEnabled());
        QVERIFY(workArea->graphicsEffect());
        QVERIFY(w.findChild<QWidget *>("btn_scan")->isEnabled());
        QVERIFY(w.findChild<QWidget *>("comboBox_devName")->isEnabled());
        saveScreenshot(w, QStringLiteral("link_offline"));

        // The device answers again; nobody touches the panel.
        if (killed)
            QVERIFY(sim.start({"--bind", "127.0.0.1", "--port", QString::number(port)}));
        else
            sim.resume();
        const qint64 back = msUntil(w, QStringLiteral("online"), 4000);
        QVERIFY2(back >= 0, qPrintable(linkText(w)));
        QCOMPARE(linkText(w), QStringLiteral("LAN 127.0.0.1 · online"));
        QVERIFY(!banner->isVisible());
        QVERIFY(workArea->isEnabled());
        QVERIFY(!workArea->graphicsEffect());
    }

    // A change made elsewhere shows within two heartbeats; a device that did
    // not change costs the window no widget work.
    void followsTheDevice()
    {
        Simulator sim;
        QVERIFY2(sim.start({"--bind", "127.0.0.1", "--port", "0"}), sim.output().constData());
        std::unique_ptr<LVX_Widget> panel = startPanel(loopbackTo(sim.port()));
        LVX_Widget &w = *panel;
        contactDeviceAtStart(w, 500, false);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLineEdit *>("lineEdit_sdi1")->text(),
                                  QStringLiteral("SDI 1"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isApplyingStatus(), 3000);

        // Several heartbeats, all answered with the same state.
        auto *work = w.findChild<LVX4420_workdata *>();
        QSignalSpy answers(work, &LVX4420_workdata::on_signals_Data);
        QVERIFY(answers.wait(3000));
        QTest::qWait(50); // the reply's own handling
        {
            WidgetWork counted(w);
            answers.clear();
            QTRY_VERIFY_WITH_TIMEOUT(answers.size() >= 3, 5000);
            QTest::qWait(50);
            QCOMPARE(counted.changes, 0);
        }

        // The controller changes the device; the window follows by itself.
        const CtlResult ctl =
            runCtl({"--device", "127.0.0.1", "--port", QString::number(sim.port()), "--local-port",
                    "0", "umd-text", "1", "CTL-1"});
        QVERIFY2(ctl.code == 0, ctl.err.constData());
        QElapsedTimer timer;
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLineEdit *>("lineEdit_sdi1")->text(),
                                  QStringLiteral("CTL-1"), 3000);
        QVERIFY2(timer.elapsed() <= 2 * 500 + 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(linkState(w), QStringLiteral("online"));
    }

    // The operator types labels while replies with other changes arrive:
    // nothing typed is overwritten or lost.
    void typedLabelsReachTheDevice()
    {
        ShownPanel shown;
        QVERIFY2(shown.start(), shown.sim.output().constData());
        const quint16 port = shown.sim.port();
        LVX_Widget &w = *shown.panel;
        click(w, "btn_umd_overlay");

        // Window 16's label is being typed when the controller changes window
        // 15's; the reply that shows the change leaves the typing alone, and
        // Return sends it.
        auto *field16 = w.findChild<QLineEdit *>("lineEdit_sdi16");
        field16->setFocus();
        field16->selectAll();
        QTest::keyClicks(field16, "GFX 16");
        const CtlResult ctl =
            runCtl({"--device", "127.0.0.1", "--port", QString::number(port), "--local-port", "0",
                    "--no-verify", "umd-text", "15", "OTHER"});
        QVERIFY2(ctl.code == 0, ctl.err.constData());
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QLineEdit *>("lineEdit_sdi15")->text(),
                                  QStringLiteral("OTHER"), 3000);
        QCOMPARE(field16->text(), QStringLiteral("GFX 16"));
        QTest::keyClick(field16, Qt::Key_Return);
        QCOMPARE(waitForValue(port, "windows/15/umdText", "GFX 16"), QJsonValue("GFX 16"));

        // Every field in turn, typed key by key and finished with Return,
        // while another program changes the text colours every 200 ms.
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::LocalHost, 0));
        int colour = 0;
        QTimer changes;
        connect(&changes, &QTimer::timeout, this, [&] {
            colour = (colour + 1) % 8;
            other.writeDatagram(lv::frames::umdTextColor(lv::FrameTarget{}, 0, colour),
                                QHostAddress::LocalHost, port);
        });
        changes.start(200);
        for (int n = 1; n <= 16; ++n) {
            auto *field = w.findChild<QLineEdit *>(QStringLiteral("lineEdit_sdi%1").arg(n));
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("T%1").arg(n), Qt::NoModifier, 40);
            QTest::keyClick(field, Qt::Key_Return);
        }
        changes.stop();
        for (int n = 1; n <= 16; ++n) {
            const QString path = QStringLiteral("windows/%1/umdText").arg(n - 1);
            const QString typed = QStringLiteral("T%1").arg(n);
            QCOMPARE(waitForValue(port, path, typed), QJsonValue(typed));
        }
    }

    // A reply that arrives while a selector's list is open leaves the list's
    // selector as it is; the reported choice shows once the list closes
    // without a choice of the operator's.
    void openListIsLeftAlone()
    {
        ShownPanel shown;
        QVERIFY2(shown.start(), shown.sim.output().constData());
        const quint16 port = shown.sim.port();
        LVX_Widget &w = *shown.panel;
        auto *combo = w.findChild<QComboBox *>("comboBox_win_1");
        QVERIFY(combo);
        QTRY_VERIFY(combo->isVisible());
        const int before = combo->currentIndex();
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        const CtlResult ctl = runCtl({"--device", "127.0.0.1", "--port", QString::number(port),
                                      "--local-port", "0", "--no-verify", "route", "9", "1"});
        QVERIFY2(ctl.code == 0, ctl.err.constData());
        // Two heartbeats: the change has been reported by now.
        QSignalSpy answers(w.findChild<LVX4420_workdata *>(), &LVX4420_workdata::on_signals_Data);
        QTRY_VERIFY_WITH_TIMEOUT(answers.size() >= 2, 3000);
        QCOMPARE(combo->currentIndex(), before);
        combo->hidePopup();
        QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), 8, 3000);
        // Nothing was sent back: the device still has input 9 on window 1.
        QCOMPARE(waitForValue(port, "windows/0/source", 9), QJsonValue(9));
    }
};

QTEST_MAIN(E2eLink)
#include "tst_e2e_link.moc"
