// The window shows the device's true state or says that it cannot: the page
// follows the working mode, ONE TO ONE shows its routing, an unknown layout
// keeps the last preview, a locked device looks locked, a layout change keeps
// the device's colours, the device chosen last is read at start, the start-up
// search chooses only a lone device, ADD… asks one address, and a command
// that cannot be written is shown. A FakeDevice on 127.0.0.1 plays the device.

#include "link/frame.h"
#include "panel/lvx_widget.h"
#include "panel/previewlayouts.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "settings/setwidget.h"
#include "support/fakedevice.h"
#include "support/gestures.h"
#include "support/panelharness.h"
#include "widgets/modegroupbox.h"

#include <QGraphicsOpacityEffect>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace
{

// A panel pointed at a fake device that is chosen as a scan would choose it,
// with replies applied without the pause.
struct Panel {
    FakeDevice device;
    std::unique_ptr<LVX_Widget> w;

    Panel() : w(std::make_unique<LVX_Widget>(nullptr, device.endpoints()))
    {
        w->setStatusPause(0);
        w->resize(1400, 900);
        w->show();
    }
    // SCANNING; the device answers, is chosen and read.
    bool choose()
    {
        click(*w, QStringLiteral("btn_scan"));
        return QTest::qWaitFor([this] { return w->linkMonitor()->isWatching(); }, 3000) &&
               QTest::qWaitFor([this] { return appliedCount() > 0 && !w->isApplyingStatus(); },
                               3000);
    }
    int appliedCount() const { return applied; }
    // Sends `status` as the device's reply and waits until it is applied.
    bool reply(const StatusPayload &status)
    {
        const int before = applied;
        if (!device.sendTo(status.toFrame(1), QHostAddress::LocalHost,
                           w->findChild<LVX4420_workdata *>()->commandPort()))
            return false;
        return QTest::qWaitFor([&] { return applied > before && !w->isApplyingStatus(); }, 3000);
    }
    QLabel *linkLabel() const { return w->findChild<QLabel *>("label_link_state"); }
    int currentPage() const
    {
        return w->findChild<QStackedWidget *>("stackedWidget")->currentIndex();
    }
    void countApplications()
    {
        QObject::connect(
            w->findChild<LVX4420_workdata *>(), &LVX4420_workdata::on_signals_Data, w.get(),
            [this] { ++applied; }, Qt::QueuedConnection);
    }
    int applied = 0;
};

// The tile of `window` in the set the preview shows.
ModeGroupBox *shownTile(LVX_Widget &w, int window)
{
    for (ModeGroupBox *tile : w.findChildren<ModeGroupBox *>()) {
        if (tile->isVisibleTo(&w) && tile->property("window").toInt() == window)
            return tile;
    }
    return nullptr;
}

// Runs `act` on the next modal dialog once it is open.
void onNextDialog(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

} // namespace

class LinkStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpPanelTestApplication(); }
    void init() { QSettings().clear(); }

    // The page follows the device's working mode; a reply never asks or sends.
    void pageFollowsWorkingMode_data()
    {
        QTest::addColumn<QString>("pageButton");
        QTest::addColumn<bool>("switcherBefore");
        QTest::addColumn<bool>("switcherMode");
        QTest::addColumn<int>("page");
        QTest::newRow("UMD stays in multi-viewer mode") << "btn_umd_overlay" << false << false << 2;
        QTest::newRow("CONTROLS stays in multi-viewer mode")
            << "btn_controls" << false << false << 5;
        QTest::newRow("switcher mode shows SWITCHER") << "btn_audio" << false << true << 1;
        QTest::newRow("multi-viewer mode leaves SWITCHER") << "" << true << false << 0;
    }
    void pageFollowsWorkingMode()
    {
        QFETCH(QString, pageButton);
        QFETCH(bool, switcherBefore);
        QFETCH(bool, switcherMode);
        QFETCH(int, page);
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        StatusPayload status = p.device.state().status();
        status.switcherMode = switcherBefore;
        QVERIFY(p.reply(status));
        if (!pageButton.isEmpty())
            click(*p.w, pageButton);
        p.device.clearFrames();

        status.switcherMode = switcherMode;
        status.windows[0].umdText = QStringLiteral("NEXT");
        QVERIFY(p.reply(status));
        QCOMPARE(p.currentPage(), page);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!p.device.waitForFrames(1, 100));
    }

    // ONE TO ONE shows input N on output N at once; only its frame goes out.
    void oneToOneShowsItsRouting()
    {
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        StatusPayload status = p.device.state().status();
        for (int n = 0; n < 16; ++n)
            status.switcherSource[size_t(n)] = quint8(16 - n);
        QVERIFY(p.reply(status));
        p.device.setAnswering(false);
        p.device.clearFrames();

        click(*p.w, QStringLiteral("btn_one_to_one"));
        for (int n = 1; n <= 16; ++n)
            QCOMPARE(p.w->findChild<QComboBox *>(QStringLiteral("comboBox_switcher_%1").arg(n))
                         ->currentIndex(),
                     n - 1);
        QVERIFY(p.device.waitForFrames(1));
        QVERIFY(!p.device.waitForFrames(2, 200));
        QCOMPARE(p.device.codes(), QList<int>{lv::CmdOneToOne});
    }

    // A reported UMD text, even one longer than a field holds, is never sent
    // back by a visit to its field.
    void reportedTextIsNotSentBack()
    {
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        StatusPayload status = p.device.state().status();
        status.windows[0].umdText = QStringLiteral("TENLETTERS");
        status.windows[1].umdText = QStringLiteral("CAM 2");
        QVERIFY(p.reply(status));
        p.device.setAnswering(false);
        p.device.clearFrames();
        auto *first = p.w->findChild<QLineEdit *>("lineEdit_sdi1");
        auto *second = p.w->findChild<QLineEdit *>("lineEdit_sdi2");
        QCOMPARE(first->text(), QStringLiteral("TENLETTE"));
        reveal(first);
        first->setFocus();
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Return);
        p.w->findChild<QLineEdit *>("lineEdit_sdi3")->setFocus();
        QVERIFY(!p.device.waitForFrames(1, 200));
    }

    // A layout code the panel does not know keeps the last preview and says so.
    void unknownLayoutKeepsThePreview()
    {
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        StatusPayload status = p.device.state().status();
        status.layoutModeCode = 92;
        QVERIFY(p.reply(status));
        auto *family = p.w->findChild<QComboBox *>("comboBox_select_win");
        const int familyIndex = family->currentIndex();
        QVERIFY(shownTile(*p.w, 9));

        status.layoutModeCode = 200;
        QVERIFY(p.reply(status));
        QVERIFY(shownTile(*p.w, 9));
        QVERIFY(!shownTile(*p.w, 10));
        QCOMPARE(family->currentIndex(), familyIndex);
        QVERIFY2(p.linkLabel()->toolTip().contains(QLatin1String("200")),
                 qPrintable(p.linkLabel()->toolTip()));
        for (const char *name : {"comboBox_win_1", "comboBox_win_9"})
            QVERIFY2(p.w->findChild<QComboBox *>(name)->isEnabled(), name);

        // A known code again: the note goes.
        status.layoutModeCode = 40;
        QVERIFY(p.reply(status));
        QVERIFY(!p.linkLabel()->toolTip().contains(QLatin1String("200")));
    }

    // Locked, the work area is dimmed; unlocked it is drawn as before.
    void lockedLooksLocked()
    {
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
        QWidget *work = p.w->findChild<QWidget *>("groupBox_control");
        const QImage unlocked = p.w->grab().toImage();
        QVERIFY(!work->graphicsEffect());

        StatusPayload status = p.device.state().status();
        status.locked = true;
        QVERIFY(p.reply(status));
        auto *dim = qobject_cast<QGraphicsOpacityEffect *>(work->graphicsEffect());
        QVERIFY(dim);
        QVERIFY(dim->opacity() < 0.75);
        const QRect area(work->mapTo(p.w.get(), QPoint(0, 0)), work->size());
        QVERIFY(p.w->grab().toImage().copy(area) != unlocked.copy(area));
        saveScreenshot(*p.w, QStringLiteral("locked"));

        status.locked = false;
        QVERIFY(p.reply(status));
        QVERIFY(!work->graphicsEffect());
        QCOMPARE(p.w->grab().toImage(), unlocked);
    }

    // A layout change keeps the colours the device reported on every tile.
    void layoutChangeKeepsColours_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("nine to four") << 92 << 40;
        QTest::newRow("nine to sixteen") << 92 << 160;
        QTest::newRow("four to one") << 40 << 1;
    }
    void layoutChangeKeepsColours()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        StatusPayload status = p.device.state().status();
        status.layoutModeCode = quint8(from);
        status.windows[0].umdBackgroundColor = 2; // Red
        status.windows[0].umdTextColor = 7;       // White
        QVERIFY(p.reply(status));
        p.device.setAnswering(false);

        // The operator picks a mode of another family.
        auto *button = p.w->findChild<QPushButton *>(preview::modeButtonName(to));
        QVERIFY(button);
        reveal(button);
        button->click();
        ModeGroupBox *tile = shownTile(*p.w, 1);
        QVERIFY(tile);
        auto *umd = tile->findChild<QLabel *>("label_umd_char");
        QCOMPARE(umd->palette().color(QPalette::Window), QColor(Qt::red));
        QCOMPARE(umd->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    // The device chosen last is read at start without a search, listed and chosen.
    void rememberedDeviceIsRead()
    {
        FakeDevice device;
        {
            LVX_Widget first(nullptr, device.endpoints());
            first.setStatusPause(0);
            click(first, QStringLiteral("btn_scan"));
            QTRY_VERIFY(first.linkMonitor()->isWatching());
        }
        QSettings settings;
        QCOMPARE(settings.value("Device/Address").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(settings.value("Device/Port").toInt(), int(device.port()));
        QVERIFY(!settings.contains("Device/Serial"));

        device.clearFrames();
        LVX_Widget w(nullptr, device.endpoints());
        w.setStatusPause(0);
        QVERIFY(w.contactRememberedDevice());
        QVERIFY(device.waitForFrames(1));
        QCOMPARE(device.codes().first(), int(lv::CmdReadAll));
        auto *list = w.findChild<QComboBox *>("comboBox_devName");
        QTRY_COMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.1"));
        QCOMPARE(w.linkMonitor()->state(), LinkMonitor::State::Online);
        QVERIFY(!device.codes().contains(lv::DiscoveryCode));
        QVERIFY(!w.findChild<QWidget *>("stackedWidget")->isHidden());
    }

    // The start-up search chooses the device only when exactly one answers.
    void startSearchChoosesALoneDevice_data()
    {
        QTest::addColumn<int>("devices");
        QTest::newRow("one answers") << 1;
        QTest::newRow("two answer") << 2;
    }
    void startSearchChoosesALoneDevice()
    {
        QFETCH(int, devices);
        FakeDevice device;
        FakeDevice other(QStringLiteral("OTHER"));
        LVX_Widget w(nullptr, device.endpoints());
        w.setStatusPause(0);
        w.scanAtStart();
        QVERIFY(device.waitForFrames(1));
        if (devices == 2)
            QVERIFY(other.sendTo(other.state().discoveryAnswer(1), QHostAddress::LocalHost,
                                 device.discoveryPort()));
        auto *list = w.findChild<QComboBox *>("comboBox_devName");
        QTRY_COMPARE(list->count(), devices);
        QCOMPARE(list->currentIndex(), -1);
        if (devices == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(list->currentIndex(), 0, 3000);
            QVERIFY(device.waitForFrames(2));
            QCOMPARE(device.codes().at(1), int(lv::CmdReadAll));
        } else {
            QTest::qWait(2000);
            QCOMPARE(list->currentIndex(), -1);
            QCOMPARE(device.codes(), QList<int>{lv::DiscoveryCode});
        }
    }

    // ADD… asks an address; a refused one says why, a good one is asked alone.
    void addDeviceByAddress()
    {
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        w.setStatusPause(0);
        QString refusal;
        onNextDialog([&](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("addDeviceDialog"));
            dialog->setTextValue(QStringLiteral("127.0.0.01x"));
            dialog->accept();
            onNextDialog([&](QWidget *again) {
                auto *retry = qobject_cast<QInputDialog *>(again);
                refusal = retry->labelText();
                retry->setTextValue(QStringLiteral("127.0.0.1"));
                retry->accept();
            });
        });
        click(w, QStringLiteral("btn_add_device"));
        QVERIFY2(refusal.contains(QLatin1String("'127.0.0.01x' is not an IPv4 address")),
                 qPrintable(refusal));
        QVERIFY(device.waitForFrames(1));
        QCOMPARE(device.codes().first(), int(lv::DiscoveryCode));
        QTRY_COMPARE(w.findChild<QComboBox *>("comboBox_devName")->currentText(),
                     QStringLiteral("QUAD SPLIT------127.0.0.1"));
    }

    // Closing the window while ADD… asks is safe.
    void closedDuringAddDialog()
    {
        FakeDevice device;
        auto *w = new LVX_Widget(nullptr, device.endpoints());
        const QPointer<LVX_Widget> alive(w);
        onNextDialog([w](QWidget *) { delete w; });
        QMetaObject::invokeMethod(w->findChild<QPushButton *>("btn_add_device"), "click",
                                  Qt::QueuedConnection);
        QTRY_VERIFY(!alive);
        QVERIFY(!device.waitForFrames(1, 100));
    }

    // A command that cannot be written is shown in the link label.
    void sendFailureIsShown()
    {
        Panel p;
        p.countApplications();
        QVERIFY(p.choose());
        QCOMPARE(p.linkLabel()->text(), QStringLiteral("LAN 127.0.0.1 · online"));
        QCOMPARE(p.linkLabel()->property("linkState").toString(), QStringLiteral("online"));

        // The serial line chosen while its port is closed (as a lost adapter leaves it).
        SetWidget *settings = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            settings = settings ? settings : qobject_cast<SetWidget *>(top);
        QVERIFY(settings);
        emit settings->setLanConnect(0);
        QSignalSpy failed(p.w->findChild<LVX4420_workdata *>(), &FourScren::sendFailed);
        click(*p.w, QStringLiteral("btn_all_osd_enable"));
        // The line is paced: the command leaves right after the read-all
        // that moving to the serial line sent.
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY2(p.linkLabel()->text().startsWith(
                     QStringLiteral("serial line (closed) · command not sent: ")),
                 qPrintable(p.linkLabel()->text()));
        QVERIFY(p.linkLabel()->toolTip().contains(QLatin1String("not open")));
    }
};

QTEST_MAIN(LinkStateTest)
#include "tst_linkstate.moc"
