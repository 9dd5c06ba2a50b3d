// The layout page's window sources and family selector, and the switcher
// page: what each selector sends to the device (a FakeDevice on 127.0.0.1)
// and which window selectors the chosen family leaves usable.

#include "link/frame.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"
#include "support/fakedevice.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

namespace
{

constexpr int WindowSourceCode = 0x34;
constexpr int OneToOneCode = 0x5A;

// A panel that has listed `device` and sent it the read-all request; the
// device sends no status reply and the recorded frames start empty.
bool connectPanel(LVX_Widget &w, FakeDevice &device)
{
    device.setAnswering(false);
    QTest::mouseClick(w.findChild<QAbstractButton *>("btn_scan"), Qt::LeftButton);
    if (!device.waitForFrames(1) ||
        !device.sendTo(device.state().discoveryAnswer(1), QHostAddress::LocalHost,
                       device.discoveryPort()) ||
        !device.waitForFrames(2))
        return false;
    device.clearFrames();
    return true;
}

} // namespace

class SourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvInitResources(); }

    void sourceSends_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("number");
        QTest::newRow("window 3, SDI_05") << "comboBox_win_3" << 4 << 5 << 3;
        QTest::newRow("output 3, SDI_05") << "comboBox_switcher_3" << 4 << 5 << 3;
        QTest::newRow("window 16, SDI_16") << "comboBox_win_16" << 15 << 16 << 16;
        QTest::newRow("window 1, SDI_02") << "comboBox_win_1" << 1 << 2 << 1;
        QTest::newRow("output 16, SDI_01 after SDI_09") << "comboBox_switcher_16" << 0 << 1 << 16;
        QTest::newRow("output 11, SDI_12") << "comboBox_switcher_11" << 11 << 12 << 11;
    }

    // Each selector sends one routing command for its own window or output.
    void sourceSends()
    {
        QFETCH(QString, combo);
        QFETCH(int, index);
        QFETCH(int, input);
        QFETCH(int, number);

        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        QVERIFY(connectPanel(w, device));
        w.findChild<QComboBox *>("comboBox_select_win")->setCurrentIndex(8); // WIN 16
        auto *selector = w.findChild<QComboBox *>(combo);
        QVERIFY(selector);
        if (index == 0) {
            selector->setCurrentIndex(8);
            QVERIFY(device.waitForFrames(1));
            device.clearFrames();
        }

        selector->setCurrentIndex(index);
        QVERIFY(device.waitForFrames(1));
        const QByteArray frame = device.frames().at(0);
        QVERIFY(lv::isValidFrame(frame));
        QCOMPARE(int(uchar(frame.at(lv::CodeOffset))), WindowSourceCode);
        QCOMPARE(frame.size(), lv::FrameOverhead + 2);
        QCOMPARE(int(frame.at(lv::BodyOffset)), input);
        QCOMPARE(int(frame.at(lv::BodyOffset + 1)), number);

        // Choosing the item already shown sends nothing.
        selector->setCurrentIndex(index);
        QVERIFY(!device.waitForFrames(2, 200));
    }

    void family_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("usable"); // window selectors 1 … usable enabled
        QTest::newRow("WIN 1") << 0 << 0;
        QTest::newRow("WIN 4") << 1 << 4;
        QTest::newRow("WIN 6") << 2 << 6;
        QTest::newRow("WIN 11") << 6 << 11;
        QTest::newRow("WIN 16") << 8 << 16;
    }

    // The family selector shows its mode page, enables window selectors
    // 1 … n with green labels, greys the rest, and sends nothing.
    void family()
    {
        QFETCH(int, index);
        QFETCH(int, usable);

        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        QVERIFY(connectPanel(w, device));
        auto *family = w.findChild<QComboBox *>("comboBox_select_win");
        family->setCurrentIndex(index == 8 ? 2 : 8);
        family->setCurrentIndex(index);

        QCOMPARE(w.findChild<QStackedWidget *>("stackedWidget_win")->currentIndex(), index);
        for (int n = 1; n <= 16; ++n) {
            const bool on = n <= usable;
            auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_win_%1").arg(n));
            auto *label = w.findChild<QLabel *>(QStringLiteral("label_multi_win_%1").arg(n));
            QVERIFY2(combo->isEnabled() == on, qPrintable(combo->objectName()));
            QCOMPARE(label->styleSheet(),
                     on ? QStringLiteral("color:green") : QStringLiteral("color:gray"));
            QVERIFY(w.findChild<QComboBox *>(QStringLiteral("comboBox_switcher_%1").arg(n))
                        ->isEnabled());
        }
        QVERIFY(!device.waitForFrames(1, 200));
    }

    // ONE TO ONE sends one command without parameters.
    void oneToOne()
    {
        FakeDevice device;
        LVX_Widget w(nullptr, device.endpoints());
        QVERIFY(connectPanel(w, device));
        QTest::mouseClick(w.findChild<QAbstractButton *>("btn_one_to_one"), Qt::LeftButton);
        QVERIFY(device.waitForFrames(1));
        QCOMPARE(device.codes(), QList<int>{OneToOneCode});
        QCOMPARE(device.frames().at(0).size(), lv::FrameOverhead);
        QVERIFY(!device.waitForFrames(2, 200));
    }
};

QTEST_MAIN(SourcesTest)
#include "tst_sources.moc"
