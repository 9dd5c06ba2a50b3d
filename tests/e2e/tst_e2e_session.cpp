// An operator's session with the panel against the real simulator process,
// over UDP on 127.0.0.1 and over the simulator's pseudo-terminal: scan and
// select, the whole state on every page, one change from every page read back
// from the simulator, presets, the factory default and the lock.

#include "e2esupport.h"

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "settings/setwidget.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace e2e;

namespace
{

// A state away from the factory one in every field the panel shows.
QJsonObject richState(QJsonObject s)
{
    s[QStringLiteral("name")] = QStringLiteral("STUDIO B");
    s[QStringLiteral("layout")] = 92;
    s[QStringLiteral("outputFormat")] = QStringLiteral("1080p30");
    s[QStringLiteral("outputFormatCode")] = 3;
    s[QStringLiteral("audioSource")] = 7;
    s[QStringLiteral("formatStatus")] = false;
    s[QStringLiteral("audioAlarm")] = false;
    s[QStringLiteral("border")] = true;
    QJsonArray windows;
    QJsonArray switcher;
    for (int i = 0; i < 16; ++i) {
        QJsonObject w;
        w[QStringLiteral("source")] = 16 - i;
        w[QStringLiteral("umd")] = i % 3 != 0;
        // '-' in the texts: over serial the discovery reader sees the
        // status reports as well, and must not take them for answers.
        w[QStringLiteral("umdText")] = QStringLiteral("CAM-%1").arg(i + 1);
        w[QStringLiteral("umdTextColor")] = (i + 1) % 16;
        w[QStringLiteral("umdBackgroundColor")] = (i + 3) % 16;
        w[QStringLiteral("audioMeter")] = i % 2 == 1;
        w[QStringLiteral("channelPair")] = (i + 2) % 8;
        w[QStringLiteral("formatTextColor")] = (i + 5) % 16;
        w[QStringLiteral("formatBackgroundColor")] = (i + 7) % 16;
        w[QStringLiteral("timeCodeTextColor")] = (i + 9) % 16;
        w[QStringLiteral("timeCodeBackgroundColor")] = (i + 11) % 16;
        windows.append(w);
        switcher.append((i * 5) % 16 + 1);
    }
    s[QStringLiteral("windows")] = windows;
    s[QStringLiteral("switcher")] = switcher;
    return s;
}

// One change made on a page and the field of the device's state it sets.
struct PageAction {
    const char *what;
    std::function<void(LVX_Widget &)> act;
    const char *path;
    QJsonValue expected;
};

// Walked in order on one panel: each row starts from the state the rows
// before it left (the rich state above at first).
const QList<PageAction> &pageActions()
{
    static const QList<PageAction> actions = {
        {"layout page: a mode button",
         [](LVX_Widget &w) {
             choose(w, "comboBox_select_win", 1); // WIN 4
             click(w, "btn_win4_2");
         },
         "layout", 41},
        {"layout page: a window's source", [](LVX_Widget &w) { choose(w, "comboBox_win_3", 6); },
         "windows/2/source", 7},
        {"switcher page: into switcher mode",
         [](LVX_Widget &w) {
             acceptNextQuestion();
             click(w, "btn_switcher");
         },
         "switcherMode", true},
        {"switcher page: an output's input",
         [](LVX_Widget &w) { choose(w, "comboBox_switcher_2", 6); }, "switcher/1", 7},
        {"switcher page: one to one", [](LVX_Widget &w) { click(w, "btn_one_to_one"); },
         "switcher/1", 2},
        {"UMD page: a window's switch", [](LVX_Widget &w) { click(w, "btn_sdi3"); },
         "windows/2/umd", false},
        {"UMD page: a window's text",
         [](LVX_Widget &w) { enterText(w, "lineEdit_sdi2", QStringLiteral("PGM 2")); },
         "windows/1/umdText", QStringLiteral("PGM 2")},
        {"UMD page: the master switch", [](LVX_Widget &w) { click(w, "btn_all_umd_on"); }, "allUmd",
         false},
        {"audio page: the source",
         [](LVX_Widget &w) { choose(w, "comboBox_audio_source_from", 12); }, "audioSource", 12},
        {"audio page: a window's channels",
         [](LVX_Widget &w) {
             choose(w, "comboBox_windows", 5);
             choose(w, "comboBox_channel", 7);
         },
         "windows/5/channelPair", 7},
        {"audio page: a window's meter",
         [](LVX_Widget &w) { click(w, "radioButton_audio_meter_off"); }, "windows/5/audioMeter",
         false},
        {"audio page: the master meter", [](LVX_Widget &w) { click(w, "btn_all_audio_meter_on"); },
         "allAudioMeters", false},
        {"controls page: the audio alarm",
         [](LVX_Widget &w) { click(w, "btn_audio_alarm_enable"); }, "audioAlarm", true},
        {"colours page: a window's UMD text colour",
         [](LVX_Widget &w) {
             choose(w, "comboBox_source", 4);
             choose(w, "comboBox_umd_text_color", 2);
         },
         "windows/3/umdTextColor", 2},
        {"colours page: every window's time code background",
         [](LVX_Widget &w) {
             choose(w, "comboBox_all_windows", 0);
             choose(w, "comboBox_time_code_background_color", 9);
         },
         "windows/10/timeCodeBackgroundColor", 9},
        {"colours page: the border", [](LVX_Widget &w) { choose(w, "comboBox_border_color", 0); },
         "border", false},
        {"controls page: the output format",
         [](LVX_Widget &w) { choose(w, "comboBox_output_format", 8); }, "outputFormatCode", 6},
        {"controls page: the time code",
         [](LVX_Widget &w) { click(w, "btn_all_time_code_enable"); }, "timeCode", false},
        {"controls page: the format status", [](LVX_Widget &w) { click(w, "btn_all_osd_enable"); },
         "formatStatus", true},
        {"settings window: DHCP",
         [](LVX_Widget &) { choose(*settingsWindow(), "comboBox_network", 1); }, "dhcp", true},
    };
    return actions;
}

} // namespace

class E2eSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { dropFrameLines(); }

    void session_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::newRow("UDP on 127.0.0.1") << false;
        QTest::newRow("pseudo-terminal") << true;
    }

    void session()
    {
        QFETCH(bool, serial);
        Simulator sim;
        QVERIFY2(sim.start({"--bind", "127.0.0.1", "--port", "0", "--serial"}),
                 sim.output().constData());
        const QString port = QString::number(sim.port());
        const QStringList device{"--device", "127.0.0.1", "--port", port};

        // The simulator starts from a state unlike the panel's start.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString snapshot = dir.filePath(QStringLiteral("rich.json"));
        {
            QFile file(snapshot);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(richState(deviceState(sim.port()))).toJson());
        }
        const CtlResult restored = runCtl(device + QStringList{"snapshot", "restore", snapshot});
        QVERIFY2(restored.code == 0, restored.err.constData());
        const QJsonObject rich = deviceState(sim.port());
        QCOMPARE(valueAt(rich, "windows/0/umdText").toString(), QStringLiteral("CAM-1"));

        LinkEndpoints endpoints;
        endpoints.broadcastAddress = QHostAddress::LocalHost;
        endpoints.devicePort = sim.port();
        endpoints.localPort = 0;
        std::unique_ptr<LVX_Widget> panel = startPanel(endpoints);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        LVX_Widget &w = *panel;
        if (serial)
            QVERIFY(connectSerial(w, sim.ptyPath()));

        // A device on the serial line is listed by the line's path.
        const QString item = QStringLiteral("STUDIO B------%1")
                                 .arg(serial ? QStringLiteral("serial ") + sim.ptyPath()
                                             : QStringLiteral("127.0.0.1"));
        const auto addressFields = [] {
            QStringList texts;
            for (const char *name :
                 {"lineEdit_ip", "lineEdit_subnetMask", "lineEdit_defaultGateway"})
                texts << settingsWindow()->findChild<QLineEdit *>(name)->text();
            return texts;
        };
        const QStringList fieldsBefore = addressFields();
        QVERIFY(scanAndRead(w, item, QStringLiteral("CAM-1")));
        QCOMPARE(differences(w, rich), QString());
        // A device on the serial line has no address for the settings window.
        if (serial)
            QCOMPARE(addressFields(), fieldsBefore);
        QCOMPARE(w.findChild<QComboBox *>("comboBox_devName")->count(), 1);

        for (const PageAction &action : pageActions()) {
            action.act(w);
            QVERIFY(serialFlushed());
            QVERIFY2(waitForValue(sim.port(), QLatin1String(action.path), action.expected) ==
                         action.expected,
                     action.what);
        }

        // A custom preset keeps what the pages set; loading it brings it back
        // to the device and, by the read-all that follows, to every page.
        clickAndConfirm(w, "btn_save_to_custom2");
        QVERIFY(serialFlushed());
        const QJsonObject saved = deviceState(sim.port());
        choose(w, "comboBox_output_format", 0);
        QVERIFY(serialFlushed());
        QCOMPARE(waitForValue(sim.port(), "outputFormatCode", 7), QJsonValue(7));
        clickAndConfirm(w, "btn_load_custom2"); // returns after its pause
        QCOMPARE(waitForValue(sim.port(), "outputFormatCode", 6), QJsonValue(6));
        QCOMPARE(deviceState(sim.port()), saved);
        QTRY_COMPARE_WITH_TIMEOUT(differences(w, saved), QString(), 5000);

        // The lock reaches the device and closes the work area.
        click(w, "btn_lock");
        QVERIFY(serialFlushed());
        QCOMPARE(waitForValue(sim.port(), "locked", true), QJsonValue(true));
        QVERIFY(!w.findChild<QWidget *>("groupBox_control")->isEnabled());
        click(w, "btn_lock");
        QVERIFY(serialFlushed());
        QCOMPARE(waitForValue(sim.port(), "locked", false), QJsonValue(false));

        // The factory default, asked first, on the device and on every page.
        acceptNextQuestion();
        click(w, "btn_load_default");
        QCOMPARE(waitForValue(sim.port(), "windows/0/umdText", QStringLiteral("SDI 1")),
                 QJsonValue(QStringLiteral("SDI 1")));
        const QJsonObject factory = deviceState(sim.port());
        QCOMPARE(factory.value("layout"), QJsonValue(160));
        QTRY_COMPARE_WITH_TIMEOUT(differences(w, factory), QString(), 5000);
        QCOMPARE(w.findChild<QComboBox *>("comboBox_devName")->count(), 1);

        // The next start reads the device chosen now, over the same link,
        // without a search, and lists and chooses it.
        panel.reset();
        panel = startPanel(endpoints);
        contactDeviceAtStart(*panel, 0, true);
        const QString factoryItem = QStringLiteral("QUAD SPLIT------%1")
                                        .arg(serial ? QStringLiteral("serial ") + sim.ptyPath()
                                                    : QStringLiteral("127.0.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(panel->findChild<QComboBox *>("comboBox_devName")->currentText(),
                                  factoryItem, 5000);
        QCOMPARE(panel->interfaceSelector(), uchar(serial ? 0 : 1));
        QTRY_COMPARE_WITH_TIMEOUT(differences(*panel, factory), QString(), 5000);

        panel.reset();
        QVERIFY(sim.stop());
    }
};

QTEST_MAIN(E2eSession)
#include "tst_e2e_session.moc"
