// The device bar: scanning and the device list, choosing a device, the lock
// button, the language switch, the device name, and the work area that a
// listed device brings up. A FakeDevice on 127.0.0.1 plays the device;
// further devices answer from other loopback addresses.

#include "link/frame.h"
#include "panel/appcontext.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "settings/setwidget.h"
#include "support/fakedevice.h"
#include "support/panelharness.h"
#include "widgets/styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QUdpSocket>

namespace
{

constexpr int ReadAllCode = 0x32;
constexpr int LockCode = 0x50;
constexpr int CustomNameCode = 0x0F;
constexpr int WindowSourceCode = 0x34;

// A discovery answer as a device sends it: a body byte, the name, '-', free
// text with one more '-'.
QByteArray discoveryAnswer(const QByteArray &name)
{
    return lv::makeFrame(lv::DeviceAddress1, lv::DeviceAddress2, 1, lv::DiscoveryCode,
                         QByteArray(1, '\0') + name + QByteArray("-LV4420-X"));
}

QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// A second device on another loopback address, on the same port as the
// FakeDevice, since commands go to the selected address at the device port.
class OtherDevice
{
public:
    OtherDevice(const char *address, quint16 port) { socket.bind(QHostAddress(address), port); }
    bool isBound() const { return socket.state() == QAbstractSocket::BoundState; }
    void answer(const QByteArray &name, quint16 discoveryPort)
    {
        socket.writeDatagram(discoveryAnswer(name), QHostAddress::LocalHost, discoveryPort);
    }
    // Command codes of the frames received so far.
    QList<int> codes()
    {
        while (socket.hasPendingDatagrams()) {
            const QByteArray frame = socket.receiveDatagram().data();
            received << (frame.size() > lv::CodeOffset ? int(uchar(frame.at(lv::CodeOffset))) : -1);
        }
        return received;
    }

private:
    QUdpSocket socket;
    QList<int> received;
};

// SCANNING with `device` answering the discovery request; the device sends
// no status reply, so the panel shows only what the device bar does.
// Returns the port of the panel's discovery socket (0 on failure).
quint16 scan(LVX_Widget &w, FakeDevice &device)
{
    device.setAnswering(false);
    const int before = int(device.frames().size());
    QTest::mouseClick(w.findChild<QAbstractButton *>("btn_scan"), Qt::LeftButton);
    if (!device.waitForFrames(before + 1))
        return 0;
    const quint16 discoveryPort = device.discoveryPort();
    if (!device.sendTo(device.state().discoveryAnswer(1), QHostAddress::LocalHost, discoveryPort))
        return 0;
    return discoveryPort;
}

} // namespace

class DeviceBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpPanelTestApplication(); }

    void cleanup() { QCoreApplication::removeTranslator(&lvTranslator()); }

    // SCANNING lists the answering device, targets it, reads it, fills the
    // settings window's address fields and brings up the work area.
    void scanListsAndSelects()
    {
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        QVERIFY(w.findChild<QWidget *>("stackedWidget")->isHidden());

        QVERIFY(scan(w, device) != 0);
        QVERIFY(device.waitForFrames(2));
        QCOMPARE(device.codes(), (QList<int>{lv::DiscoveryCode, ReadAllCode}));
        const QByteArray readAll = device.frames().at(1);
        QCOMPARE(uchar(readAll.at(4)), lv::DeviceAddress1);
        QCOMPARE(uchar(readAll.at(5)), lv::DeviceAddress2);

        QCOMPARE(items(devices(w)), QStringList{"QUAD SPLIT------127.0.0.1"});
        QCOMPARE(devices(w)->currentIndex(), 0);
        for (const char *name :
             {"btn_layout", "btn_switcher", "btn_umd_overlay", "btn_audio", "btn_colors",
              "btn_controls", "groupBox_mode", "stackedWidget", "groupBox_7"})
            QVERIFY2(!w.findChild<QWidget *>(name)->isHidden(), name);
        QVERIFY(w.findChild<QWidget *>("lineEdit_custom_name")->isHidden());
        QCOMPARE(addressFields(), (QStringList{"127.0.0.1", "255.255.255.0", "127.0.0.1"}));

        // Nothing more goes out without the operator.
        QVERIFY(!device.waitForFrames(3, 200));
    }

    // A late answer from another device keeps the operator's choice; a
    // rebuild without the chosen device falls back to the first one.
    void lateAnswerKeepsSelection()
    {
        FakeDevice first;
        LVX_Widget w(nullptr, first.endpoints());
        OtherDevice second("127.0.0.2", first.port());
        OtherDevice third("127.0.0.3", first.port());
        QVERIFY(second.isBound() && third.isBound());

        const quint16 discoveryPort = scan(w, first);
        QVERIFY(discoveryPort != 0);
        QVERIFY(first.waitForFrames(2));
        second.answer("SECOND", discoveryPort);
        QTRY_COMPARE(devices(w)->count(), 2);
        // One search reads the chosen device once: the second answer sends nothing.
        QVERIFY(!first.waitForFrames(3, 300));
        QCOMPARE(first.framesWithCode(ReadAllCode).size(), 1);

        // The operator picks the second device.
        devices(w)->setCurrentIndex(1);
        QTRY_COMPARE(second.codes(), QList<int>{ReadAllCode});
        QCOMPARE(addressFields(), (QStringList{"127.0.0.2", "255.255.255.0", "127.0.0.1"}));

        first.clearFrames();
        third.answer("THIRD", discoveryPort);
        QTRY_COMPARE(devices(w)->count(), 3);
        QCOMPARE(devices(w)->currentText(), QStringLiteral("SECOND------127.0.0.2"));
        QCOMPARE(w.findChild<LVX4420_workdata *>()->targetAddress(), QStringLiteral("127.0.0.2"));
        QVERIFY(!first.waitForFrames(1, 200));
        QCOMPARE(second.codes(), QList<int>{ReadAllCode});
        QVERIFY(third.codes().isEmpty());

        // A new scan that only the third device answers: the second is gone.
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_scan"), Qt::LeftButton);
        QVERIFY(first.waitForFrames(1));
        third.answer("THIRD", discoveryPort);
        QTRY_COMPARE(items(devices(w)), QStringList{"THIRD------127.0.0.3"});
        QTRY_COMPARE(third.codes(), QList<int>{ReadAllCode});
        QCOMPARE(addressFields(), (QStringList{"127.0.0.3", "255.255.255.0", "127.0.0.1"}));
    }

    // Items keep their devices after a scan that nobody answered, and the
    // target never comes from an item's text.
    void itemCarriesItsDevice()
    {
        FakeDevice first;
        LVX_Widget w(nullptr, first.endpoints());
        OtherDevice second("127.0.0.2", first.port());
        QVERIFY(second.isBound());
        const quint16 discoveryPort = scan(w, first);
        QVERIFY(discoveryPort != 0);
        QVERIFY(first.waitForFrames(2));
        second.answer("SECOND", discoveryPort);
        QTRY_COMPARE(devices(w)->count(), 2);
        QCOMPARE(first.framesWithCode(ReadAllCode).size(), 1);

        // A scan without answers empties the device table; the list stays.
        first.clearFrames();
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_scan"), Qt::LeftButton);
        QVERIFY(first.waitForFrames(1));
        QCOMPARE(devices(w)->count(), 2);

        // Each choice is read; a frame still waiting for the device given up
        // is dropped, so the choices are made at an operator's pace.
        devices(w)->setCurrentIndex(1);
        QTRY_COMPARE(second.codes(), QList<int>{ReadAllCode});
        devices(w)->setCurrentIndex(0);
        QVERIFY(first.waitForFrames(2));
        const QByteArray readAll = first.frames().at(1);
        QCOMPARE(int(uchar(readAll.at(lv::CodeOffset))), ReadAllCode);
        QCOMPARE(uchar(readAll.at(4)), lv::DeviceAddress1);
        QCOMPARE(uchar(readAll.at(5)), lv::DeviceAddress2);

        // A text holding the separator does not redirect the commands.
        devices(w)->setItemText(1, QStringLiteral("A------127.0.0.3"));
        devices(w)->setCurrentIndex(1);
        QCOMPARE(w.findChild<LVX4420_workdata *>()->targetAddress(), QStringLiteral("127.0.0.2"));
    }

    void oddAnswers_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QStringList>("expected");

        const QByteArray twentyTwo("ABCDEFGHIJKLMNOPQRSTUV");
        const QString at = QStringLiteral("------127.0.0.1");
        QTest::newRow("plain") << QList<QByteArray>{"ABC"} << QStringList{"ABC" + at};
        QTest::newRow("empty name") << QList<QByteArray>{""} << QStringList{at};
        QTest::newRow("22 bytes") << QList<QByteArray>{twentyTwo}
                                  << QStringList{QString::fromLatin1(twentyTwo) + at};
        QTest::newRow("longer name cut") << QList<QByteArray>{twentyTwo + "WXYZ"}
                                         << QStringList{QString::fromLatin1(twentyTwo) + at};
        QTest::newRow("high and control bytes")
            << QList<QByteArray>{QByteArray("\xe9\xff\x01\x0a\x00Z", 6)}
            << QStringList{QString::fromLatin1("\xe9\xff\x01\x0a\x00Z", 6) + at};
        QTest::newRow("the same answer twice")
            << QList<QByteArray>{"ONE", "ONE"} << QStringList{"ONE" + at};
        QStringList many;
        QList<QByteArray> manyNames;
        for (int k = 0; k < 130; ++k) {
            manyNames << "D" + QByteArray::number(k);
            if (k < 128)
                many << QStringLiteral("D%1").arg(k) + at;
        }
        QTest::newRow("130 answers") << manyNames << many;
    }

    // Any answer gives a sane list, and one search reads the selected device
    // once, however many answers come.
    void oddAnswers()
    {
        QFETCH(QList<QByteArray>, names);
        QFETCH(QStringList, expected);

        FakeDevice device;
        device.setAnswering(false);
        LVX_Widget w(nullptr, device.endpoints());
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_scan"), Qt::LeftButton);
        QVERIFY(device.waitForFrames(1));
        const quint16 discoveryPort = device.discoveryPort();
        for (const QByteArray &name : names)
            QVERIFY(device.sendTo(discoveryAnswer(name), QHostAddress::LocalHost, discoveryPort));

        QTRY_COMPARE(items(devices(w)), expected);
        QCOMPARE(devices(w)->currentIndex(), 0);
        QTRY_COMPARE(device.frames().size(), 2);
        QVERIFY(!device.waitForFrames(3, 300));
        const QList<int> codes = device.codes();
        QCOMPARE(codes.count(ReadAllCode), 1);
        QCOMPARE(codes.first(), lv::DiscoveryCode);
    }

    // The lock button sends, shows the state at once and disables the work
    // area; the device bar stays usable and the locked work area sends nothing.
    void lockButton()
    {
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(scan(w, device) != 0);
        QVERIFY(device.waitForFrames(2));
        device.clearFrames();

        auto *lock = w.findChild<QAbstractButton *>("btn_lock");
        auto *work = w.findChild<QWidget *>("groupBox_control");
        QTest::mouseClick(lock, Qt::LeftButton);
        QCOMPARE(lock->text(), QStringLiteral("LOCK"));
        QCOMPARE(lock->styleSheet(), lvstyle::yellowButton());
        QVERIFY(!work->isEnabled());
        for (const char *name :
             {"btn_scan", "btn_settings", "btn_lock", "comboBox_devName", "comboBox_language"})
            QVERIFY2(w.findChild<QWidget *>(name)->isEnabled(), name);
        QVERIFY(device.waitForFrames(1));
        QCOMPARE(device.codes(), QList<int>{LockCode});
        QCOMPARE(int(device.frames().at(0).at(lv::BodyOffset)), 1);

        // Clicks on the locked work area.
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_switcher"), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_one_to_one"), Qt::LeftButton);
        auto *source = w.findChild<QComboBox *>("comboBox_win_1");
        QTest::keyClick(source, Qt::Key_Down);
        QCOMPARE(source->currentIndex(), 0);

        QTest::mouseClick(lock, Qt::LeftButton);
        QCOMPARE(lock->text(), QStringLiteral("UNLOCK"));
        QCOMPARE(lock->styleSheet(), lvstyle::greenButton());
        QVERIFY(work->isEnabled());
        QVERIFY(device.waitForFrames(2));
        QCOMPARE(device.codes(), (QList<int>{LockCode, LockCode}));
        QCOMPARE(int(device.frames().at(1).at(lv::BodyOffset)), 0);
        QVERIFY(!device.waitForFrames(3, 200));
    }

    // The language switch: texts of the lock button and the version line in
    // the new language, every selector as it was, nothing sent.
    void languageSwitch()
    {
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        QVERIFY(scan(w, device) != 0);
        QVERIFY(device.waitForFrames(2));

        auto *family = w.findChild<QComboBox *>("comboBox_select_win");
        family->setCurrentIndex(2); // WIN 6
        const QList<QPair<QString, int>> chosen = {
            {"comboBox_win_3", 4},          {"comboBox_win_6", 15},
            {"comboBox_switcher_16", 7},    {"comboBox_channel", 3},
            {"comboBox_umd_text_color", 6}, {"comboBox_all_windows", 16},
            {"comboBox_border_color", 1},   {"comboBox_output_format", 8}};
        for (const auto &choice : chosen)
            w.findChild<QComboBox *>(choice.first)->setCurrentIndex(choice.second);
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_lock"), Qt::LeftButton);
        QVERIFY(device.waitForFrames(2 + 3 + 1));
        device.clearFrames();

        auto *language = w.findChild<QComboBox *>("comboBox_language");
        language->setCurrentIndex(1);
        emit language->activated(1);

        QCOMPARE(w.findChild<QAbstractButton *>("btn_lock")->text(), QStringLiteral("锁定"));
        QCOMPARE(w.findChild<QLabel *>("label_version")->text(),
                 QCoreApplication::translate("LVX_Widget", "Version:%1").arg(lvVersionText()));
        QVERIFY(w.findChild<QLabel *>("label_version")->text().startsWith(QStringLiteral("版本")));
        QCOMPARE(QSettings().value(QStringLiteral("Language")).toString(), QStringLiteral("CN"));
        QCOMPARE(family->currentIndex(), 2);
        QCOMPARE(w.findChild<QStackedWidget *>("stackedWidget_win")->currentIndex(), 2);
        for (const auto &choice : chosen)
            QVERIFY2(w.findChild<QComboBox *>(choice.first)->currentIndex() == choice.second,
                     qPrintable(choice.first));
        QVERIFY(!device.waitForFrames(1, 200));

        // Unlocked in Chinese, then back to English.
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_lock"), Qt::LeftButton);
        QCOMPARE(w.findChild<QAbstractButton *>("btn_lock")->text(), QStringLiteral("未锁定"));
        QVERIFY(w.findChild<QComboBox *>("comboBox_win_6")->isEnabled());
        QVERIFY(!w.findChild<QComboBox *>("comboBox_win_7")->isEnabled());
        language->setCurrentIndex(0);
        emit language->activated(0);
        QCOMPARE(w.findChild<QAbstractButton *>("btn_lock")->text(), QStringLiteral("UNLOCK"));
        QCOMPARE(QSettings().value(QStringLiteral("Language")).toString(), QStringLiteral("EN"));

        // One change afterwards sends exactly one command.
        QVERIFY(device.waitForFrames(1));
        device.clearFrames();
        w.findChild<QComboBox *>("comboBox_win_3")->setCurrentIndex(9);
        QVERIFY(device.waitForFrames(1));
        QCOMPARE(device.codes(), QList<int>{WindowSourceCode});
        QVERIFY(!device.waitForFrames(2, 200));
    }

    void deviceName_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("shown");
        QTest::newRow("factory") << "LV4420"
                                 << "QUAD SPLIT";
        QTest::newRow("factory, lower case") << "lv4420"
                                             << "QUAD SPLIT";
        QTest::newRow("mixed case") << "Lv4420"
                                    << "Lv4420";
        QTest::newRow("custom") << "STUDIO B"
                                << "STUDIO B";
        QTest::newRow("empty") << ""
                               << "";
    }

    void deviceName()
    {
        QFETCH(QString, reported);
        QFETCH(QString, shown);
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        w.showDeviceName(reported);
        QCOMPARE(w.findChild<QLineEdit *>("lineEdit_custom_name")->text(), shown);
        QVERIFY(w.findChild<QLineEdit *>("lineEdit_custom_name")->isHidden());
    }

    // The custom-name field sends its text as UTF-16, at most 32 code units.
    void customName()
    {
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        QVERIFY(scan(w, device) != 0);
        QVERIFY(device.waitForFrames(2));
        device.clearFrames();

        auto *field = w.findChild<QLineEdit *>("lineEdit_custom_name");
        field->setText(QStringLiteral("演播室 B"));
        emit field->editingFinished();
        // A newer name waiting for the line would replace this one.
        QVERIFY(device.waitForFrames(1));
        field->setText(QString(40, QLatin1Char('N')));
        emit field->editingFinished();
        QVERIFY(device.waitForFrames(2));
        QCOMPARE(device.codes(), (QList<int>{CustomNameCode, CustomNameCode}));
        const QString first = QStringLiteral("演播室 B");
        QCOMPARE(device.frames().at(0).mid(lv::BodyOffset, 10),
                 QByteArray(reinterpret_cast<const char *>(first.utf16()), 10));
        QCOMPARE(device.frames().at(0).size(), lv::FrameOverhead + 10);
        QCOMPARE(device.frames().at(1).size(), lv::FrameOverhead + 64);
    }

private:
    static QComboBox *devices(LVX_Widget &w)
    {
        return w.findChild<QComboBox *>(QStringLiteral("comboBox_devName"));
    }

    // The settings window's IP, mask and gateway fields.
    static QStringList addressFields()
    {
        QStringList out;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!qobject_cast<SetWidget *>(top))
                continue;
            for (const char *name :
                 {"lineEdit_ip", "lineEdit_subnetMask", "lineEdit_defaultGateway"})
                out << top->findChild<QLineEdit *>(name)->text();
        }
        return out;
    }
};

QTEST_MAIN(DeviceBarTest)
#include "tst_devicebar.moc"
