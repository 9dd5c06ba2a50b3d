// The main window's wiring: slot list and order, by-name and explicit
// connections, silence at construction and while refilling the item lists,
// the settings window's signals, the IP settings command and the pause.

#include "link/frame.h"
#include "panel/appcontext.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "settings/setwidget.h"
#include "support/panelharness.h"
#include "support/pty.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaMethod>
#include <QNetworkDatagram>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <sys/resource.h>

namespace
{

// Reads the protected receiver count of any object.
struct ReceiverPeek : QObject {
    using QObject::receivers;
};

// Counts the connections to one signal, whatever the receivers are, so lambdas and slots of other
// objects count too. The signal must belong to the object's class or one of its bases.
int receiverCount(const QObject *object, const QMetaMethod &signal)
{
    // The using-declaration only makes the name accessible. The member's address still has the
    // type of a QObject member, so it can be called on any QObject without a cast.
    int (QObject::*count)(const char *) const = &ReceiverPeek::receivers;
    // The "2" is the prefix that the SIGNAL() macro puts before a signature, and receivers()
    // expects it. The temporary byte array lives until the call has returned, so the pointer stays
    // valid.
    return (object->*count)(QByteArray("2" + signal.methodSignature()).constData());
}

// Receivers of every overload of the signal named `name`.
int receiverCount(const QObject *object, const QByteArray &name)
{
    // The run-time class is asked, and the loop starts at index 0, so inherited signals are found
    // as well. A name that matches no signal gives 0.
    const QMetaObject *meta = object->metaObject();
    int total = 0;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
            total += receiverCount(object, method);
    }
    return total;
}

// Keeps a test's traffic on the local machine. Local port 0 leaves the choice of a free port to
// the system, so no fixed port has to be available; tests that listen as the device pass their own
// socket's port.
LinkEndpoints loopback(quint16 devicePort = 7000)
{
    LinkEndpoints e;
    e.broadcastAddress = QHostAddress::LocalHost;
    e.devicePort = devicePort;
    e.localPort = 0;
    return e;
}

// Counts the debug lines that every outgoing frame writes.
int g_frameLines = 0;
// Set from the return value of qInstallMessageHandler(), so it is still null for a message that
// arrives during the installation itself.
QtMessageHandler g_previousHandler = nullptr;
// Adds one per matching message, even if both markers occur in it. The counter runs on through the
// whole test program, so a test sets it to 0 before the part it measures.
void countFrameLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("senbuf")) ||
        message.contains(QLatin1String("SendBroadcastBuf")))
        ++g_frameLines;
    // Passing the message on keeps the normal test output and whatever checks the earlier handler
    // does.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Searches the application's top-level windows because the settings window has no parent, so
// findChild() on the main window can't reach it. The first match wins, which is clear only while a
// single main window exists; each test therefore builds its own and lets it go at the end. Null if
// there is none.
SetWidget *settingsWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *settings = qobject_cast<SetWidget *>(widget))
            return settings;
    }
    return nullptr;
}

// Processor time of the whole process, user and system together, over all threads. For example, 1
// s 250000 µs user and 0 s 500000 µs system give 1 + 0.75 = 1.75. Only the difference of two
// readings is of use.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Null if the window has no combo box of that name.
QComboBox *sourceCombo(const LVX_Widget &w, const QString &name)
{
    return w.findChild<QComboBox *>(name);
}

// Pairs the two selectors of each number: win 1, switcher 1, win 2, switcher 2 and so on, 32
// entries in all.
QList<QComboBox *> sourceCombos(const LVX_Widget &w)
{
    QList<QComboBox *> out;
    for (int n = 1; n <= 16; ++n) {
        out << sourceCombo(w, QStringLiteral("comboBox_win_%1").arg(n))
            << sourceCombo(w, QStringLiteral("comboBox_switcher_%1").arg(n));
    }
    return out;
}

} // namespace

// Each test builds a fresh main window on loopback addresses and watches it from outside: through
// receiver counts, a frame sink, a UDP socket or a pseudo-terminal in the device's place. The
// message handler and its counter are shared by the tests.
class PanelWiringTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The handler stays installed for all of them.
    void initTestCase()
    {
        setUpPanelTestApplication();
        g_previousHandler = qInstallMessageHandler(countFrameLines);
    }

    // Runs after each test, also after a failed one, so that a language switched on in one test
    // doesn't change the texts in the next. Removing a translator that isn't installed does no
    // harm.
    void cleanup() { QCoreApplication::removeTranslator(&lvTranslator()); }

    // The window's own slots, in their meta-object order.
    void slotOrder()
    {
        // The list follows the order of declaration, since moc numbers the slots that way. Adding,
        // moving or renaming a slot in the window's class needs the same change here.
        QStringList expected = {"btnGrp_clicked", "btnGrpWinAllMode_clicked"};
        for (int n : {1, 4, 6, 8, 9, 10, 11, 12, 16})
            expected << QStringLiteral("btnGrpWin%1Mode_clicked").arg(n);
        expected << "on_btn_scan_clicked"
                 << "on_comboBox_devName_currentIndexChanged"
                 << "on_comboBox_select_win_currentIndexChanged"
                 << "on_btn_all_umd_on_clicked";
        for (int n = 1; n <= 16; ++n)
            expected << QStringLiteral("on_btn_sdi%1_clicked").arg(n);
        for (int n = 1; n <= 16; ++n)
            expected << QStringLiteral("on_lineEdit_sdi%1_editingFinished").arg(n);
        expected << "on_comboBox_audio_source_from_activated"
                 << "on_radioButton_audio_meter_on_clicked"
                 << "on_radioButton_audio_meter_off_clicked"
                 << "on_comboBox_channel_activated"
                 << "on_btn_all_audio_meter_on_clicked"
                 << "on_comboBox_umd_text_color_activated"
                 << "on_comboBox_umd_background_color_activated"
                 << "on_comboBox_format_status_text_color_activated"
                 << "on_comboBox_format_background_text_color_activated"
                 << "on_comboBox_border_color_activated"
                 << "on_comboBox_time_code_text_color_activated"
                 << "on_comboBox_time_code_background_color_activated"
                 << "on_comboBox_output_format_activated"
                 << "on_btn_all_osd_enable_clicked"
                 << "on_btn_all_time_code_enable_clicked"
                 << "on_btn_audio_alarm_enable_clicked"
                 << "on_btn_load_default_clicked"
                 << "on_btn_save_to_custom1_clicked"
                 << "on_btn_load_custom1_clicked"
                 << "on_btn_save_to_custom2_clicked"
                 << "on_btn_load_custom2_clicked"
                 << "on_lineEdit_custom_name_editingFinished"
                 << "on_btn_one_to_one_clicked"
                 << "on_btn_lock_clicked"
                 << "on_btn_settings_clicked"
                 << "on_comboBox_windows_activated"
                 << "on_comboBox_source_activated"
                 << "on_comboBox_all_windows_activated"
                 << "on_comboBox_language_activated"
                 << "on_btn_add_device_clicked";
        // Checks the list itself before it is used: 2 + 9 group slots, 4 selectors and buttons, 16
        // SDI buttons, 16 SDI names and 30 others make 77.
        QCOMPARE(expected.size(), 77);

        const QMetaObject &meta = LVX_Widget::staticMetaObject;
        // Starting at methodOffset() leaves out what QWidget and its bases declare. A signal or
        // invokable method added to the window would show up here too, and so would the extra
        // entry moc makes for a default argument.
        QStringList actual;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            actual << QString::fromLatin1(meta.method(i).name());
        QCOMPARE(actual, expected);

        // The button-group slots take the id as uint8_t, the combo box slots
        // the index as int, the others nothing.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            const QByteArray name = method.name();
            // Stays empty for the clicked and editingFinished slots, which take nothing.
            QList<QByteArray> parameters;
            if (name.startsWith("btnGrp"))
                parameters = {"uint8_t"};
            else if (name.endsWith("_activated") || name.endsWith("_currentIndexChanged"))
                parameters = {"int"};
            QVERIFY2(method.methodType() == QMetaMethod::Slot, name);
            // Type names are compared as text, as moc recorded them. Another spelling of the same
            // type, such as quint8 for uint8_t, would fail.
            QVERIFY2(method.parameterTypes() == parameters, method.methodSignature());
        }
    }

    // Every "on_<object>_<signal>" slot is reached from its widget's signal.
    void byNameSlotsConnected()
    {
        LVX_Widget w(nullptr, loopback());
        const QMetaObject &meta = LVX_Widget::staticMetaObject;
        int checked = 0;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            const QByteArray slot = method.name();
            if (!slot.startsWith("on_"))
                continue;
            // The last underscore parts object from signal, since object names contain underscores
            // themselves: "on_comboBox_select_win_currentIndexChanged" splits at 22 into
            // "comboBox_select_win" and "currentIndexChanged".
            const int split = slot.lastIndexOf('_');
            const QString objectName = QString::fromLatin1(slot.mid(3, split - 3));
            // The overload whose arguments are the slot's: activated(int), not activated(QString).
            const QByteArray signal =
                slot.mid(split + 1) + '(' + method.parameterTypes().join(',') + ')';
            QObject *object = w.findChild<QObject *>(objectName);
            QVERIFY2(object, slot);
            // For buttons the signature is "clicked()", which moc lists beside clicked(bool)
            // because the argument has a default. The index counts from the first base class, as
            // method() expects; -1 means no such signal.
            const int index = object->metaObject()->indexOfSignal(signal.constData());
            QVERIFY2(index >= 0, slot);
            // None would mean a dead control. Two could mean an explicit connection on top of the
            // one by name, which would run the slot twice for each signal.
            QVERIFY2(receiverCount(object, object->metaObject()->method(index)) == 1, slot);
            ++checked;
        }
        // 77 slots less the 11 button-group slots, which don't start with "on_". Without this
        // count, a loop that skipped everything would pass.
        QCOMPARE(checked, 66);
    }

    // Page buttons in one group with ids 0 … 5; settings window signals reach the window.
    void explicitConnections()
    {
        // Built on the heap because the test destroys the window itself and then looks at what is
        // left.
        auto *w = new LVX_Widget(nullptr, loopback());
        // The group is found through one of its buttons, as the window may hold other groups. It
        // stays null if none contains btn_layout.
        QButtonGroup *pages = nullptr;
        for (QButtonGroup *group : w->findChildren<QButtonGroup *>()) {
            if (group->buttons().contains(w->findChild<QAbstractButton *>("btn_layout")))
                pages = group;
        }
        QVERIFY(pages);
        const char *names[] = {"btn_layout", "btn_switcher", "btn_umd_overlay",
                               "btn_audio",  "btn_colors",   "btn_controls"};
        // id() returns -1 for a button outside the group, so this proves membership as well as
        // number. With the size check below, the group holds these six and no more.
        for (int id = 0; id < 6; ++id)
            QCOMPARE(pages->id(w->findChild<QAbstractButton *>(names[id])), id);
        QCOMPARE(pages->buttons().size(), 6);
        QCOMPARE(receiverCount(pages, "idClicked"), 1);

        auto *workData = w->findChild<LVX4420_workdata *>();
        QVERIFY(workData);
        // The reply handler, the device connection, which takes every reply
        // first, and its link monitor, which counts answers.
        QCOMPARE(receiverCount(workData, "on_signals_Data"), 3);
        // The discovery link is the other link object: its device table
        // changes and its serial bytes are both taken up.
        FourScren *scanLink = nullptr;
        // findChildren() also returns objects of derived classes, so the cast sorts out the
        // protocol object found above.
        for (FourScren *link : w->findChildren<FourScren *>()) {
            if (!qobject_cast<LVX4420_workdata *>(link))
                scanLink = link;
        }
        QVERIFY(scanLink);
        QCOMPARE(receiverCount(scanLink, "sigend_datapack"), 1);
        QCOMPARE(receiverCount(scanLink, "sendSerialData"), 1);
        // QPointer becomes null when its object is destroyed, which the last check of this test
        // relies on.
        QPointer<SetWidget> settings = settingsWindow();
        QVERIFY(settings);
        QVERIFY(!settings->parent());
        QVERIFY(settings->testAttribute(Qt::WA_ShowModal));

        // The interface selector starts at network and follows the settings window.
        QCOMPARE(w->interfaceSelector(), uchar(1));
        // Goes to 0 first, because a 1 would look the same as the starting value.
        emit settings->setLanConnect(0);
        QCOMPARE(w->interfaceSelector(), uchar(0));
        emit settings->setLanConnect(1);
        QCOMPARE(w->interfaceSelector(), uchar(1));

        // SETTINGS shows the settings window.
        w->findChild<QAbstractButton *>("btn_settings")->click();
        QVERIFY(settings->isVisible());
        settings->hide();

        // The settings window has no parent but goes with the main window.
        delete w;
        // No event loop has run since the delete, so a settings window merely marked with
        // deleteLater() would still be there and fail the check.
        QVERIFY(settings.isNull());
    }

    // Building and showing the window sends nothing, on any path.
    void constructionSendsNothing()
    {
        // Bound before the window is built, because the window needs its port as the device port.
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        QSignalSpy received(&peer, &QUdpSocket::readyRead);

        // Earlier tests may have sent frames, so the count starts afresh.
        g_frameLines = 0;
        LVX_Widget w(nullptr, loopback(peer.localPort()));
        w.show();
        // Waiting runs the event loop for 300 ms, so frames sent from timers or queued calls after
        // construction are caught too.
        QVERIFY(!received.wait(300));
        // Covers frames that would not reach the peer socket, such as those meant for another
        // address or for the serial port.
        QCOMPARE(g_frameLines, 0);
        QVERIFY(!peer.hasPendingDatagrams());
    }

    // Refilling the lists (as a language switch does) sends nothing and keeps
    // exactly one connection from each source selector to the window.
    void refillKeepsOneConnection()
    {
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        LVX_Widget w(nullptr, loopback(peer.localPort()));
        auto *workData = w.findChild<LVX4420_workdata *>();
        // A target is set so that a wrongly sent frame has somewhere to go and the silence means
        // something.
        workData->setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
        int frames = 0;
        workData->setFrameSink([&frames](uchar, const QByteArray &) { ++frames; });
        g_frameLines = 0;

        const QList<QComboBox *> combos = sourceCombos(w);
        QCOMPARE(combos.size(), 32);
        const QMetaMethod changed = QMetaMethod::fromSignal(&QComboBox::currentIndexChanged);
        // Fixes the state before the refill; the same count is required afterwards.
        for (QComboBox *combo : combos)
            QCOMPARE(receiverCount(combo, changed), 1);

        // Any index but the starting one would do, as a refill that fell back to the first item
        // must be noticed. The lists need at least six items. These changes may send frames, so
        // both counters are cleared after the loop.
        for (QComboBox *combo : combos)
            combo->setCurrentIndex(5);
        frames = 0;
        g_frameLines = 0;

        // Refills once directly, then twice more through the language selector, so that
        // connections added by each refill would pile up.
        w.fillComboBoxes();
        auto *language = w.findChild<QComboBox *>("comboBox_language");
        // setCurrentIndex() doesn't emit activated(), which Qt keeps for choices by the user, so
        // the test emits it by hand.
        language->setCurrentIndex(1);
        emit language->activated(1);
        language->setCurrentIndex(0);
        emit language->activated(0);

        for (QComboBox *combo : combos) {
            QVERIFY2(receiverCount(combo, changed) == 1, combo->objectName().toUtf8());
            QCOMPARE(combo->currentIndex(), 5); // the refill keeps the selection
        }
        // The sink, the debug lines and the peer socket are three separate views of outgoing
        // frames; all must stay silent.
        QCOMPARE(frames, 0);
        QCOMPARE(g_frameLines, 0);
        QVERIFY(!peer.hasPendingDatagrams());
    }

    // Supplies the rows for applyIp(), which runs once per row. The last column holds address,
    // mask and gateway, four bytes each; fromHex() skips the spaces.
    void applyIp_data()
    {
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("static") << 0 << "192.168.0.77"
                                << "255.255.255.0"
                                << "192.168.0.1"
                                << QByteArray::fromHex("c0a8004d ffffff00 c0a80001");
        // The addresses go out as given even with DHCP. Clearing them is left to the settings
        // window, as ipSettingsFromSettingsWindow() shows.
        QTest::newRow("dhcp") << 1 << "10.0.0.9"
                              << "255.0.0.0"
                              << "10.0.0.1" << QByteArray::fromHex("0a000009 ff000000 0a000001");
        // Missing parts become 0: "192.168" gives c0 a8 00 00, and an empty string gives four zero
        // bytes.
        QTest::newRow("short strings") << 0 << "192.168"
                                       << "255"
                                       << "" << QByteArray::fromHex("c0a80000 ff000000 00000000");
        // An empty part keeps its place, so "1..3" gives 01 00 03 00. A fifth part is dropped.
        QTest::newRow("empty and extra parts")
            << 0 << "1..3"
            << "1.2.3.4.5"
            << "..." << QByteArray::fromHex("01000300 01020304 00000000");
        // Each part is cut to its low byte: 300 is 0x12c and gives 2c, 256 gives 00, -1 gives ff
        // and 513 gives 01. Text that isn't a number gives 00.
        QTest::newRow("low byte of large and junk parts")
            << 0 << "300.256.-1.x"
            << "a.b.c.d"
            << "257.0.0.513" << QByteArray::fromHex("2c00ff00 00000000 01000001");
    }

    // The IP settings frame carries the twelve address bytes and the network mode.
    void applyIp()
    {
        QFETCH(int, network);
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QByteArray, bytes);

        LVX_Widget w(nullptr, loopback());
        auto *workData = w.findChild<LVX4420_workdata *>();
        QList<QPair<uchar, QByteArray>> frames;
        // The sink receives the interface number along with the frame, so both can be checked
        // without a real port.
        workData->setFrameSink([&frames](uchar iface, const QByteArray &frame) {
            frames.append({iface, frame});
        });

        // Through the settings window's signal, on the serial interface.
        SetWidget *settings = settingsWindow();
        QVERIFY(settings);
        // Must come before applyIP, because the interface selected at that moment decides where
        // the frame goes.
        emit settings->setLanConnect(0);
        emit settings->applyIP(network, ip, mask, gateway);

        QCOMPARE(frames.size(), 1);
        const QByteArray frame = frames.first().second;
        QCOMPARE(frames.first().first, uchar(0));
        QVERIFY(lv::isValidFrame(frame));
        // This byte repeats the interface number: 0 on the serial side, and 1 in the network test
        // below.
        QCOMPARE(quint8(frame.at(6)), quint8(0));
        QCOMPARE(quint8(frame.at(lv::CodeOffset)), quint8(0x05));
        // Compared as spaced hex so that a failure prints readable bytes.
        QCOMPARE(frame.mid(lv::BodyOffset, 12).toHex(' '), bytes.toHex(' '));
        QCOMPARE(quint8(frame.at(lv::BodyOffset + 12)), quint8(network));
        // 12 address bytes and 1 mode byte make a body of 13, with nothing after it.
        QCOMPARE(frame.size(), lv::FrameOverhead + 13);
    }

    // The settings window's APPLY and DHCP choice become IP settings frames
    // on the network, as the operator makes them.
    void ipSettingsFromSettingsWindow()
    {
        // Plays the device: its port is handed to the window, and the target address set below is
        // this machine.
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress::LocalHost, 0));
        LVX_Widget w(nullptr, loopback(device.localPort()));
        w.findChild<LVX4420_workdata *>()->setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
        SetWidget *settings = openSettings(w);
        QVERIFY(settings);

        settings->setAddressFields(QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                                   QStringLiteral("192.168.1.1"));
        QTest::mouseClick(settings->findChild<QPushButton *>("btn_apply"), Qt::LeftButton);
        // Keeps running the event loop until the datagram is there, or fails after a time limit.
        QTRY_VERIFY(device.hasPendingDatagrams());
        QByteArray frame = device.receiveDatagram().data();
        QVERIFY(lv::isValidFrame(frame));
        QCOMPARE(quint8(frame.at(6)), quint8(1));
        QCOMPARE(quint8(frame.at(lv::CodeOffset)), quint8(0x05));
        QCOMPARE(frame.mid(lv::BodyOffset, 13).toHex(' '),
                 QByteArray("c0 a8 01 64 ff ff ff 00 c0 a8 01 01 00"));

        // Choosing DHCP sends at once, with zero addresses.
        auto *network = settings->findChild<QComboBox *>("comboBox_network");
        // The key press needs the focus. Unlike setCurrentIndex(), it emits activated(), as a
        // choice by the operator does.
        network->setFocus();
        QTest::keyClick(network, Qt::Key_Down);
        QTRY_VERIFY(device.hasPendingDatagrams());
        frame = device.receiveDatagram().data();
        QVERIFY(lv::isValidFrame(frame));
        QCOMPARE(frame.mid(lv::BodyOffset, 13).toHex(' '),
                 QByteArray("00 00 00 00 00 00 00 00 00 00 00 00 01"));
        // One choice gives one frame; a second one already delivered would still be waiting here.
        QVERIFY(!device.hasPendingDatagrams());
    }

    // After CONNECT on a serial port in the settings window, commands go out
    // on that port and the device's status report read from it comes out of
    // the protocol object: one port object shared by both link objects.
    void serialRoad()
    {
        // Declared before the window, so it is destroyed after it and the port's other end
        // outlives the window.
        PtyPair pty;
        QVERIFY(pty.isOpen());
        QUdpSocket device;
        QVERIFY(device.bind(QHostAddress::LocalHost, 0));
        LVX_Widget w(nullptr, loopback(device.localPort()));
        auto *workData = w.findChild<LVX4420_workdata *>();
        workData->setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
        QSignalSpy reports(workData, &LVX4420_workdata::on_signals_Data);
        SetWidget *settings = openSettings(w);
        QVERIFY(settings);

        auto *mode = settings->findChild<QComboBox *>("comboBox_connection_mode");
        // One step down goes from network, the first entry, to serial.
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Down);
        QCOMPARE(mode->currentIndex(), 1);
        auto *port = settings->findChild<QComboBox *>("comCOM");
        // The box is editable, so the path of the pseudo-terminal can be typed in without being
        // among the listed ports.
        port->lineEdit()->clear();
        QTest::keyClicks(port->lineEdit(), pty.slavePath());
        QTest::mouseClick(settings->findChild<QPushButton *>("btn_connect"), Qt::LeftButton);
        QVERIFY(settings->serialPort()->isOpen());
        // Connecting also switches the selector to serial, without a signal emitted by the test.
        QCOMPARE(w.interfaceSelector(), uchar(0));

        // (APPLY sends only static settings that can work.)
        settings->setAddressFields(QStringLiteral("192.168.1.100"), QStringLiteral("255.255.255.0"),
                                   QStringLiteral("192.168.1.1"));
        QTest::mouseClick(settings->findChild<QPushButton *>("btn_apply"), Qt::LeftButton);
        QByteArray frame;
        // Serial bytes may arrive in pieces, so each try appends what has come in since the last
        // one, until the length is exactly that of one frame.
        QTRY_COMPARE((frame += pty.readAvailable()).size(), lv::FrameOverhead + 13);
        QVERIFY(lv::isValidFrame(frame));
        QCOMPARE(quint8(frame.at(6)), quint8(0));
        QCOMPARE(quint8(frame.at(lv::CodeOffset)), quint8(0x05));
        // The command must take the serial road only, though a network target is set.
        QVERIFY(!device.hasPendingDatagrams());

        const QByteArray report = StatusPayload().toFrame(0);
        QVERIFY(pty.write(report));
        QTRY_COMPARE(reports.count(), 1);
        // The report comes out byte for byte as it went in, with its framing, and only once.
        QCOMPARE(reports.at(0).at(0).toByteArray(), report);
    }

    // The pause handles events while it lasts, lasts its full length and sleeps.
    void waitProcessingEvents()
    {
        LVX_Widget w(nullptr, loopback());
        QUdpSocket sender;
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        int datagrams = 0;
        // Reads until nothing is left, since readyRead isn't emitted again for datagrams that stay
        // unread.
        connect(&receiver, &QUdpSocket::readyRead, this, [&] {
            while (receiver.hasPendingDatagrams()) {
                receiver.receiveDatagram();
                ++datagrams;
            }
        });
        bool timerRan = false;
        // Fires 100 ms into the pause of 1000 ms. The lambdas use local variables, so the pause
        // has to outlast the timer.
        QTimer::singleShot(100, this, [&] {
            timerRan = true;
            sender.writeDatagram("x", 1, QHostAddress::LocalHost, receiver.localPort());
        });

        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = cpuSeconds();
        w.waitProcessingEvents(1000);
        const double cpuUsed = cpuSeconds() - cpuBefore;
        const qint64 elapsed = clock.elapsed();

        QVERIFY(timerRan);
        // The datagram is sent from inside the pause, so its arrival shows that socket events are
        // handled as well as timers.
        QCOMPARE(datagrams, 1);
        // Events handled on the way must not cut the pause short.
        QVERIFY2(elapsed >= 1000, QByteArray::number(elapsed));
        // A loop that only polled would use close to a full second of processor time; 0.2 s leaves
        // room for the real work.
        QVERIFY2(cpuUsed < 0.2, QByteArray::number(cpuUsed));

        // Zero and negative lengths return at once (well within a pause's
        // length, however busy the machine).
        clock.restart();
        w.waitProcessingEvents(0);
        w.waitProcessingEvents(-5);
        QVERIFY2(clock.elapsed() < 500, QByteArray::number(clock.elapsed()));
    }

    // A pause inside a pause: each lasts at least its own length.
    void nestedPause()
    {
        LVX_Widget w(nullptr, loopback());
        // Stays -1 if the inner pause never ran, which fails the check below.
        qint64 inner = -1;
        QTimer::singleShot(50, this, [&] {
            QElapsedTimer clock;
            clock.start();
            w.waitProcessingEvents(300);
            inner = clock.elapsed();
        });
        QElapsedTimer clock;
        clock.start();
        w.waitProcessingEvents(200);
        QVERIFY(inner >= 300);
        // The inner pause starts at 50 ms and ends at 350 ms at the earliest. The outer one is due
        // at 200 ms but can't return before the call nested inside it has.
        QVERIFY(clock.elapsed() >= 350);
    }

private:
    // Shows the settings window as the SETTINGS button does.
    static SetWidget *openSettings(LVX_Widget &w);
};

// Returns only once the window is on screen, so that the key presses and clicks that follow reach
// it. Null if there is no settings window or it isn't exposed in time; callers check for that.
SetWidget *PanelWiringTest::openSettings(LVX_Widget &w)
{
    w.findChild<QAbstractButton *>("btn_settings")->click();
    SetWidget *settings = settingsWindow();
    if (!settings || !QTest::qWaitForWindowExposed(settings))
        return nullptr;
    return settings;
}

// Provides main() with a QApplication, which widgets need. The include after it brings in the moc
// output, needed here because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PanelWiringTest)
#include "tst_panelwiring.moc"
