// The UMD, audio, colours and controls pages against a device on 127.0.0.1:
// the frames each control sends, the master switches' rule over individual
// choices, the UMD text fields' length rule, the window selectors and the
// per-window values they show, and the presets with their pauses.

#include "link/frame.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"
#include "resources/resources.h"
#include "support/fakedevice.h"
#include "support/gestures.h"
#include "widgets/modegroupbox.h"
#include "widgets/styles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace
{

constexpr uchar Network = 1;
constexpr uchar Address1 = 0xA1;
constexpr uchar Address2 = 0xFF;
// A command with no reply and no effect on what the pages show, sent after
// an action so that everything the action sent has arrived before it.
constexpr int MarkerFontSize = 99;

// Types a text one character at a time, as an input method commits it (a
// character beyond the BMP as one surrogate pair).
void type(QLineEdit *field, const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const int units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QInputMethodEvent commit;
        commit.setCommitString(text.mid(i, units));
        QApplication::sendEvent(field, &commit);
        i += units - 1;
    }
}

// Types into a UMD text field and finishes the edit with Return.
void enterText(QWidget &window, const QString &name, const QString &text)
{
    letFramesLeave(window);
    auto *field = widget<QLineEdit>(window, name);
    reveal(field);
    field->setFocus();
    field->clear();
    type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The frames' own debug lines would bury the test's output.
QtMessageHandler g_previousHandler = nullptr;
void dropFrameLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message.contains(QLatin1String("senbuf")))
        return;
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_previousHandler(type, context, message);
}

bool isGreen(QWidget &window, const QString &name)
{
    const QString style = widget<QWidget>(window, name)->styleSheet();
    if (style != lvstyle::greenButton() && style != lvstyle::greyButton())
        qFatal("%s shows no switch state", qPrintable(name));
    return style == lvstyle::greenButton();
}

// The preview tiles of one window, in every tile set.
// The shown tiles of window `n` (a hidden tile set is brought up to date
// when it is shown).
QList<ModeGroupBox *> tilesOf(QWidget &window, int n)
{
    QList<ModeGroupBox *> out;
    for (ModeGroupBox *tile : window.findChildren<ModeGroupBox *>()) {
        if (tile->property("window").toInt() == n && !tile->isHidden())
            out << tile;
    }
    if (out.isEmpty())
        qFatal("no tile of window %d", n);
    return out;
}

QLabel *part(ModeGroupBox *tile, const char *name)
{
    auto *label = tile->findChild<QLabel *>(QLatin1String(name));
    if (!label)
        qFatal("tile has no %s", name);
    return label;
}

// The windows whose tiles all show the label; a window whose tiles disagree
// is listed negated.
QList<int> windowsShowing(QWidget &window, const char *name)
{
    QList<int> out;
    for (int n = 1; n <= 16; ++n) {
        int shown = 0;
        const QList<ModeGroupBox *> tiles = tilesOf(window, n);
        for (ModeGroupBox *tile : tiles)
            shown += part(tile, name)->isHidden() ? 0 : 1;
        if (shown == tiles.size())
            out << n;
        else if (shown != 0)
            out << -n;
    }
    return out;
}

// The distinct texts, or colours of one role, that the tiles of a window show.
QStringList tileTexts(QWidget &window, int n, const char *name)
{
    QStringList out;
    for (ModeGroupBox *tile : tilesOf(window, n)) {
        if (!out.contains(part(tile, name)->text()))
            out << part(tile, name)->text();
    }
    return out;
}

QList<QColor> tileColours(QWidget &window, int n, const char *name, QPalette::ColorRole role)
{
    QList<QColor> out;
    for (ModeGroupBox *tile : tilesOf(window, n)) {
        const QColor colour = part(tile, name)->palette().color(role);
        if (!out.contains(colour))
            out << colour;
    }
    return out;
}

using Action = std::function<void(QWidget &)>;
using Expected = std::function<void(LVX4420_workdata &)>;

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Expected)

class PagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeDevice> device;
    std::unique_ptr<LVX_Widget> panel;
    LVX4420_workdata *protocol = nullptr;

    // The frames an encoder call makes, built without sending.
    QList<QByteArray> encoded(const Expected &calls)
    {
        LVX4420_workdata reference(nullptr, device->endpoints());
        reference.setTarget(QStringLiteral("127.0.0.1"), Address1, Address2);
        QList<QByteArray> frames;
        reference.setFrameSink([&frames](uchar, const QByteArray &frame) { frames << frame; });
        calls(reference);
        return frames;
    }

    // Everything the panel sent since the last call, in order.
    QList<QByteArray> sent()
    {
        protocol->sendFontSize(Network, MarkerFontSize);
        QList<QByteArray> frames;
        if (!QTest::qWaitFor(
                [&] {
                    return !device->frames().isEmpty() &&
                           uchar(device->frames().last().at(lv::CodeOffset)) == lv::CmdFontSize;
                },
                2000))
            return {QByteArray("marker lost")};
        frames = device->frames();
        frames.removeLast();
        device->clearFrames();
        return frames;
    }

    void runFrameTable()
    {
        QFETCH(Action, action);
        QFETCH(Expected, expected);
        action(*panel);
        QCOMPARE(sent(), encoded(expected));
    }

    // A new window and device; the window's per-window cache starts empty.
    void startPanel()
    {
        panel.reset();
        device = std::make_unique<FakeDevice>();
        QVERIFY(device->isListening());
        panel = std::make_unique<LVX_Widget>(nullptr, device->endpoints());
        // The device bar would select the device; the tests set the target
        // of the window's protocol object directly.
        protocol = panel->findChild<LVX4420_workdata *>();
        QVERIFY(protocol);
        protocol->setTarget(QStringLiteral("127.0.0.1"), Address1, Address2);
        panel->resize(1400, 900);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        panel->setStatusPause(0);
        // The preview's tiles exist once a layout is shown, as after the
        // device's first reply: the factory layout.
        panel->showLayoutMode(160);
    }

    // True once no reply is being applied and window 1's UMD field shows `text`.
    bool replyApplied(const QString &text)
    {
        return !panel->isApplyingStatus() &&
               widget<QLineEdit>(*panel, "lineEdit_sdi1")->text() == text;
    }

    // Building the window takes a good part of a second, so the cases share
    // one: each starts with every switch on (as constructed) and the pages'
    // selectors and texts at their start.
    void resetPages()
    {
        // A text field left focused would finish its edit in the next case.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        for (int n = 1; n <= 16; ++n) {
            panel->setWindowUmd(n, true);
            panel->setWindowAudioMeter(n, true);
            widget<QLineEdit>(*panel, QStringLiteral("lineEdit_sdi%1").arg(n))->setText(QString());
        }
        panel->setAllUmd(true);
        panel->setAllAudioMeters(true);
        panel->setAudioAlarm(true);
        panel->setAllFormatStatus(true);
        panel->setAllTimeCode(true);
        for (const char *name :
             {"comboBox_audio_source_from", "comboBox_windows", "comboBox_channel",
              "comboBox_source", "comboBox_all_windows", "comboBox_umd_text_color",
              "comboBox_umd_background_color", "comboBox_format_status_text_color",
              "comboBox_format_background_text_color", "comboBox_time_code_text_color",
              "comboBox_time_code_background_color", "comboBox_border_color",
              "comboBox_output_format"})
            widget<QComboBox>(*panel, name)->setCurrentIndex(0);
        widget<QRadioButton>(*panel, "radioButton_audio_meter_on")->setChecked(true);
        // Replies the device sends are applied without the usual pause.
        panel->setStatusPause(0);
    }

private slots:
    void initTestCase()
    {
        lvInitResources();
        g_previousHandler = qInstallMessageHandler(dropFrameLines);
    }

    void init()
    {
        if (panel)
            resetPages();
        else
            startPanel();
        sent(); // what the reset sent (a text field finishing its edit)
        // A device in its factory state, of which nothing is known or asked.
        device->state() = DeviceModel();
        panel->findChild<DeviceConnection *>()->forgetDevice();
    }

    void cleanupTestCase()
    {
        panel.reset();
        device.reset();
    }

    void umdFrames_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("window 3 off, on") << Action([](QWidget &w) {
            click(w, "btn_sdi3");
            click(w, "btn_sdi3");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendUmdSwitch(Network, 3, 0);
            p.sendUmdSwitch(Network, 3, 1);
        });
        QTest::newRow("window 16 off")
            << Action([](QWidget &w) { click(w, "btn_sdi16"); })
            << Expected([](LVX4420_workdata &p) { p.sendUmdSwitch(Network, 16, 0); });
        QTest::newRow("master off, on") << Action([](QWidget &w) {
            click(w, "btn_all_umd_on");
            click(w, "btn_all_umd_on");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendAllUmd(Network, 0);
            p.sendAllUmd(Network, 1);
        });
        QTest::newRow("window switched on after master off") << Action([](QWidget &w) {
            click(w, "btn_all_umd_on");
            click(w, "btn_sdi5");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendAllUmd(Network, 0);
            p.sendUmdSwitch(Network, 5, 1);
        });
        QTest::newRow("text") << Action([](QWidget &w) { enterText(w, "lineEdit_sdi2", "ABC"); })
                              << Expected([](LVX4420_workdata &p) {
                                     p.sendUmdText(Network, 2, QStringLiteral("ABC"));
                                 });
        // One edit is sent once: Enter, then Enter again or a click elsewhere.
        QTest::newRow("same text again") << Action([](QWidget &w) {
            enterText(w, "lineEdit_sdi7", "CAM 7");
            QTest::keyClick(widget<QLineEdit>(w, "lineEdit_sdi7"), Qt::Key_Return);
            widget<QLineEdit>(w, "lineEdit_sdi8")->setFocus();
        }) << Expected([](LVX4420_workdata &p) {
            p.sendUmdText(Network, 7, QStringLiteral("CAM 7"));
        });
        // A visit that changes nothing sends nothing.
        QTest::newRow("visit without typing") << Action([](QWidget &w) {
            auto *field = widget<QLineEdit>(w, "lineEdit_sdi11");
            reveal(field);
            field->setFocus();
            widget<QLineEdit>(w, "lineEdit_sdi12")->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        }) << Expected([](LVX4420_workdata &) {});
        QTest::newRow("empty text") << Action([](QWidget &w) {
            enterText(w, "lineEdit_sdi1", "X");
            enterText(w, "lineEdit_sdi1", "");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendUmdText(Network, 1, QStringLiteral("X"));
            p.sendUmdText(Network, 1, QString());
        });
        QTest::newRow("focus leaves the field") << Action([](QWidget &w) {
            auto *field = widget<QLineEdit>(w, "lineEdit_sdi9");
            reveal(field);
            field->setFocus();
            type(field, "X");
            widget<QLineEdit>(w, "lineEdit_sdi10")->setFocus();
        }) << Expected([](LVX4420_workdata &p) { p.sendUmdText(Network, 9, QStringLiteral("X")); });
        QTest::newRow("eight CJK characters") << Action([](QWidget &w) {
            enterText(w, "lineEdit_sdi4", QStringLiteral("一二三四五六七八九"));
        }) << Expected([](LVX4420_workdata &p) {
            p.sendUmdText(Network, 4, QStringLiteral("一二三四五六七八"));
        });
    }
    void umdFrames() { runFrameTable(); }

    // What reaches the device for a text: UTF-16LE, two bytes per code unit.
    void umdTextOnTheWire()
    {
        enterText(*panel, "lineEdit_sdi3", "ABC");
        const QList<QByteArray> frames = sent();
        QCOMPARE(frames.size(), 1);
        QVERIFY(frames.first().chopped(3).endsWith(QByteArray("\x41\x00\x42\x00\x43\x00", 6)));
        QCOMPARE(device->state().status().windows[2].umdText, QStringLiteral("ABC"));
    }

    // The fields hold at most 8 UTF-16 code units, whatever is typed, pasted
    // or set from code, and a surrogate pair is kept whole or dropped whole.
    void umdTextLength_data()
    {
        const QString face = QStringLiteral("\U0001F600"); // two code units
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("held");
        QTest::newRow("typing stops at 8") << "" << 0 << "ABCDEFGHIJ"
                                           << ""
                                           << "ABCDEFGH";
        QTest::newRow("typing in the middle of a full field") << "ABCDEFGH" << 2 << "xy"
                                                              << ""
                                                              << "ABCDEFGH";
        QTest::newRow("paste keeps its start") << "AB" << 1 << ""
                                               << "123456789"
                                               << "A123456B";
        QTest::newRow("pair that does not fit is dropped whole")
            << "ABCDEFG" << 7 << "" << face << "ABCDEFG";
        QTest::newRow("pair that fits is kept") << "ABCDEF" << 6 << "" << face << "ABCDEF" + face;
        QTest::newRow("paste ending in a pair") << "" << 0 << ""
                                                << "ABCDEFG" + face + "Z"
                                                << "ABCDEFG";
    }
    void umdTextLength()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, held);
        auto *field = widget<QLineEdit>(*panel, "lineEdit_sdi6");
        reveal(field);
        field->setFocus();
        // The device holds `start`: it is sent first, then the edit.
        field->setText(start);
        QTest::keyClick(field, Qt::Key_Return);
        sent();
        field->setCursorPosition(cursor);
        type(field, typed);
        if (!pasted.isEmpty())
            field->insert(pasted);
        QCOMPARE(field->text(), held);
        QTest::keyClick(field, Qt::Key_Return);
        // An edit that leaves the text as it was sends nothing.
        if (held == start)
            QCOMPARE(sent(), QList<QByteArray>{});
        else
            QCOMPARE(sent(),
                     encoded([&](LVX4420_workdata &p) { p.sendUmdText(Network, 6, held); }));
    }

    // A text set from code (the status reply) is cut the same way.
    void umdTextSetFromCode()
    {
        const QString face = QStringLiteral("\U0001F600");
        auto *field = widget<QLineEdit>(*panel, "lineEdit_sdi11");
        field->setText("ABCDEFG" + face + "LONGER");
        QCOMPARE(field->text(), QStringLiteral("ABCDEFG"));
        field->setText("ABCDEF" + face + "LONGER");
        QCOMPARE(field->text(), QString("ABCDEF" + face));
        field->setText(face.left(1) + "AB");
        QCOMPARE(field->text(), QString(face.left(1) + "AB"));
        QCOMPARE(sent(), QList<QByteArray>());
    }

    // The master switches over the individual choices, as sequences of
    // steps: "umd-master", "umd N" (window N's button), "meter-master",
    // "meter-on N", "meter-off N" (window N's radio buttons). Afterwards: the
    // windows whose UMD label and whose meter every preview tile shows.
    void masterRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("umdShown");
        QTest::addColumn<QList<int>>("metersShown");
        const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        QList<int> allBut3 = all;
        allBut3.removeOne(3);
        const QList<int> none;
        QTest::newRow("start") << QStringList{} << all << all;
        QTest::newRow("UMD master off hides all") << QStringList{"umd-master"} << none << all;
        QTest::newRow("UMD master on again")
            << QStringList{"umd-master", "umd-master"} << all << all;
        QTest::newRow("UMD own choice off stays off")
            << QStringList{"umd 3", "umd-master", "umd-master"} << allBut3 << all;
        QTest::newRow("UMD window on after master off")
            << QStringList{"umd-master", "umd 5"} << QList<int>{5} << all;
        QTest::newRow("UMD that window follows the master off")
            << QStringList{"umd-master", "umd 5", "umd-master", "umd-master"} << none << all;
        QTest::newRow("UMD and on again")
            << QStringList{"umd-master", "umd 5", "umd-master", "umd-master", "umd-master"} << all
            << all;
        QTest::newRow("UMD choices survive many toggles")
            << QStringList{"umd 3",      "umd-master", "umd-master", "umd-master",
                           "umd-master", "umd-master", "umd-master"}
            << allBut3 << all;
        QTest::newRow("UMD off again by its own button")
            << QStringList{"umd 3", "umd 3", "umd 3", "umd-master", "umd-master"} << allBut3 << all;
        QTest::newRow("meter master off hides all") << QStringList{"meter-master"} << all << none;
        QTest::newRow("meter own choice off stays off")
            << QStringList{"meter-off 3", "meter-master", "meter-master"} << all << allBut3;
        QTest::newRow("meter on after master off")
            << QStringList{"meter-master", "meter-on 5"} << all << QList<int>{5};
        QTest::newRow("meter chosen on follows the master")
            << QStringList{"meter-off 5", "meter-on 5", "meter-master", "meter-master"} << all
            << all;
        QTest::newRow("meter choices survive many toggles")
            << QStringList{"meter-off 3",  "meter-master", "meter-master", "meter-master",
                           "meter-master", "meter-master", "meter-master"}
            << all << allBut3;
        QTest::newRow("the two masters are independent")
            << QStringList{"umd-master", "meter-off 16"} << none << all.mid(0, 15);
    }
    void masterRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, umdShown);
        QFETCH(QList<int>, metersShown);
        bool umdMasterOn = true;
        bool meterMasterOn = true;
        for (const QString &step : steps) {
            const QStringList parts = step.split(' ');
            if (parts[0] == "umd-master") {
                click(*panel, "btn_all_umd_on");
                umdMasterOn = !umdMasterOn;
            } else if (parts[0] == "umd") {
                click(*panel, "btn_sdi" + parts[1]);
            } else if (parts[0] == "meter-master") {
                click(*panel, "btn_all_audio_meter_on");
                meterMasterOn = !meterMasterOn;
            } else {
                choose(*panel, "comboBox_windows", parts[1].toInt() - 1);
                click(*panel, parts[0] == "meter-on" ? "radioButton_audio_meter_on"
                                                     : "radioButton_audio_meter_off");
            }
        }
        QCOMPARE(isGreen(*panel, "btn_all_umd_on"), umdMasterOn);
        QCOMPARE(isGreen(*panel, "btn_all_audio_meter_on"), meterMasterOn);
        QList<int> umdButtonsOn;
        for (int n = 1; n <= 16; ++n) {
            if (isGreen(*panel, QStringLiteral("btn_sdi%1").arg(n)))
                umdButtonsOn << n;
        }
        QCOMPARE(umdButtonsOn, umdShown);
        QCOMPARE(windowsShowing(*panel, "label_umd_char"), umdShown);
        QCOMPARE(windowsShowing(*panel, "label_audio_meter"), metersShown);
        // Every step but choosing a window sent one command.
        QCOMPARE(sent().size(), steps.size());
    }

    // What the pages show at once in the preview, before any reply.
    void previewFollowsThePages_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Action>("check");
        QTest::newRow("UMD text of window 2")
            << Action([](QWidget &w) { enterText(w, "lineEdit_sdi2", "CAM 2"); })
            << Action([](QWidget &w) {
                   QCOMPARE(tileTexts(w, 2, "label_umd_char"), QStringList{"CAM 2"});
                   QVERIFY(!tileTexts(w, 3, "label_umd_char").contains("CAM 2"));
               });
        QTest::newRow("empty UMD text") << Action([](QWidget &w) {
            enterText(w, "lineEdit_sdi2", "X");
            enterText(w, "lineEdit_sdi2", "");
        }) << Action([](QWidget &w) {
            QCOMPARE(tileTexts(w, 2, "label_umd_char"), QStringList{QString()});
        });
        QTest::newRow("UMD text Red in all windows") << Action([](QWidget &w) {
            choose(w, "comboBox_source", 0);
            choose(w, "comboBox_umd_text_color", 2);
        }) << Action([](QWidget &w) {
            for (int n = 1; n <= 16; ++n)
                QCOMPARE(tileColours(w, n, "label_umd_char", QPalette::WindowText),
                         QList<QColor>{colorFromIndex(2)});
        });
        QTest::newRow("UMD background HalfTrans in window 3") << Action([](QWidget &w) {
            choose(w, "comboBox_source", 3);
            choose(w, "comboBox_umd_background_color", 15);
        }) << Action([](QWidget &w) {
            QCOMPARE(tileColours(w, 3, "label_umd_char", QPalette::Window),
                     QList<QColor>{colorFromIndex(15)});
            QVERIFY(!tileColours(w, 4, "label_umd_char", QPalette::Window)
                         .contains(colorFromIndex(15)));
        });
        QTest::newRow("four overlay colours in window 12") << Action([](QWidget &w) {
            choose(w, "comboBox_all_windows", 12);
            choose(w, "comboBox_format_status_text_color", 4);
            choose(w, "comboBox_format_background_text_color", 9);
            choose(w, "comboBox_time_code_text_color", 7);
            choose(w, "comboBox_time_code_background_color", 10);
        }) << Action([](QWidget &w) {
            QCOMPARE(tileColours(w, 12, "label_osd", QPalette::WindowText),
                     QList<QColor>{colorFromIndex(4)});
            QCOMPARE(tileColours(w, 12, "label_osd", QPalette::Window),
                     QList<QColor>{colorFromIndex(9)});
            QCOMPARE(tileColours(w, 12, "label_time_code", QPalette::WindowText),
                     QList<QColor>{colorFromIndex(7)});
            QCOMPARE(tileColours(w, 12, "label_time_code", QPalette::Window),
                     QList<QColor>{colorFromIndex(10)});
            QVERIFY(
                !tileColours(w, 11, "label_osd", QPalette::WindowText).contains(colorFromIndex(4)));
        });
        QTest::newRow("time code off, format status off") << Action([](QWidget &w) {
            click(w, "btn_all_time_code_enable");
            click(w, "btn_all_osd_enable");
        }) << Action([](QWidget &w) {
            QCOMPARE(windowsShowing(w, "label_time_code"), QList<int>{});
            QCOMPARE(windowsShowing(w, "label_osd"), QList<int>{});
        });
        QTest::newRow("time code on again") << Action([](QWidget &w) {
            click(w, "btn_all_time_code_enable");
            click(w, "btn_all_time_code_enable");
        }) << Action([](QWidget &w) {
            QCOMPARE(windowsShowing(w, "label_time_code").size(), 16);
            QVERIFY(isGreen(w, "btn_all_time_code_enable"));
        });
    }
    void previewFollowsThePages()
    {
        QFETCH(Action, action);
        QFETCH(Action, check);
        action(*panel);
        check(*panel);
    }

    // The border selector leaves the preview as it is.
    void borderLeavesThePreview()
    {
        auto frames = [this] {
            QStringList out;
            for (ModeGroupBox *tile : panel->findChildren<ModeGroupBox *>())
                out << tile->selectedFrame() + QLatin1Char('/') + tile->numberFrame();
            return out;
        };
        const QStringList before = frames();
        choose(*panel, "comboBox_border_color", 1);
        const QStringList after = frames();
        QCOMPARE(after, before);
        QCOMPARE(sent().size(), 1);
    }

    void audioFrames_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("source NULL, WIN 16, WIN 16") << Action([](QWidget &w) {
            choose(w, "comboBox_audio_source_from", 0);
            choose(w, "comboBox_audio_source_from", 16);
            choose(w, "comboBox_audio_source_from", 16);
        }) << Expected([](LVX4420_workdata &p) {
            p.sendAudioSource(Network, 0);
            p.sendAudioSource(Network, 16);
            p.sendAudioSource(Network, 16);
        });
        QTest::newRow("choosing a window sends nothing")
            << Action([](QWidget &w) { choose(w, "comboBox_windows", 4); })
            << Expected([](LVX4420_workdata &) {});
        QTest::newRow("WIN 5 meter off twice, on") << Action([](QWidget &w) {
            choose(w, "comboBox_windows", 4);
            click(w, "radioButton_audio_meter_off");
            click(w, "radioButton_audio_meter_off");
            click(w, "radioButton_audio_meter_on");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendAudioMeterSwitch(Network, 5, 0);
            p.sendAudioMeterSwitch(Network, 5, 0);
            p.sendAudioMeterSwitch(Network, 5, 1);
        });
        QTest::newRow("WIN 2 CH 05 & 06 twice") << Action([](QWidget &w) {
            choose(w, "comboBox_windows", 1);
            choose(w, "comboBox_channel", 2);
            choose(w, "comboBox_channel", 2);
        }) << Expected([](LVX4420_workdata &p) {
            p.sendWindowAudioChannel(Network, 2, 2);
            p.sendWindowAudioChannel(Network, 2, 2);
        });
        QTest::newRow("WIN 16 CH 15 & 16") << Action([](QWidget &w) {
            choose(w, "comboBox_windows", 15);
            choose(w, "comboBox_channel", 7);
        }) << Expected([](LVX4420_workdata &p) { p.sendWindowAudioChannel(Network, 16, 7); });
        QTest::newRow("master meter off, on") << Action([](QWidget &w) {
            click(w, "btn_all_audio_meter_on");
            click(w, "btn_all_audio_meter_on");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendAllAudioMeters(Network, 0);
            p.sendAllAudioMeters(Network, 1);
        });
        QTest::newRow("alarm off, on") << Action([](QWidget &w) {
            click(w, "btn_audio_alarm_enable");
            QVERIFY(!isGreen(w, "btn_audio_alarm_enable"));
            click(w, "btn_audio_alarm_enable");
            QVERIFY(isGreen(w, "btn_audio_alarm_enable"));
        }) << Expected([](LVX4420_workdata &p) {
            p.sendAudioAlarmEnable(Network, 0);
            p.sendAudioAlarmEnable(Network, 1);
        });
    }
    void audioFrames() { runFrameTable(); }

    void colourAndControlFrames_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Expected>("expected");
        QTest::newRow("all windows UMD text Red") << Action([](QWidget &w) {
            choose(w, "comboBox_source", 0);
            choose(w, "comboBox_umd_text_color", 2);
        }) << Expected([](LVX4420_workdata &p) { p.sendUmdTextColor(Network, 0, 2); });
        QTest::newRow("SDI_03 UMD background HalfTrans") << Action([](QWidget &w) {
            choose(w, "comboBox_source", 3);
            choose(w, "comboBox_umd_background_color", 15);
        }) << Expected([](LVX4420_workdata &p) { p.sendUmdBackgroundColor(Network, 3, 15); });
        QTest::newRow("Window_12 four colours") << Action([](QWidget &w) {
            choose(w, "comboBox_all_windows", 12);
            choose(w, "comboBox_format_status_text_color", 1);
            choose(w, "comboBox_format_background_text_color", 14);
            choose(w, "comboBox_time_code_text_color", 7);
            choose(w, "comboBox_time_code_background_color", 0);
        }) << Expected([](LVX4420_workdata &p) {
            p.sendFormatStatusTextColor(Network, 12, 1);
            p.sendFormatStatusBackgroundColor(Network, 12, 14);
            p.sendTimeCodeTextColor(Network, 12, 7);
            p.sendTimeCodeBackgroundColor(Network, 12, 0);
        });
        QTest::newRow("same colour again") << Action([](QWidget &w) {
            choose(w, "comboBox_time_code_text_color", 0);
            choose(w, "comboBox_time_code_text_color", 0);
        }) << Expected([](LVX4420_workdata &p) {
            p.sendTimeCodeTextColor(Network, 0, 0);
            p.sendTimeCodeTextColor(Network, 0, 0);
        });
        QTest::newRow("border ON, OFF, OFF") << Action([](QWidget &w) {
            choose(w, "comboBox_border_color", 1);
            choose(w, "comboBox_border_color", 0);
            choose(w, "comboBox_border_color", 0);
        }) << Expected([](LVX4420_workdata &p) {
            p.sendBorderColor(Network, 1);
            p.sendBorderColor(Network, 0);
            p.sendBorderColor(Network, 0);
        });
        QTest::newRow("output formats") << Action([](QWidget &w) {
            for (int index = 0; index < 9; ++index)
                choose(w, "comboBox_output_format", index);
            choose(w, "comboBox_output_format", 8);
        }) << Expected([](LVX4420_workdata &p) {
            for (int code : {7, 11, 9, 1, 3, 13, 5, 14, 6})
                p.sendOutputFormat(Network, code);
            p.sendOutputFormat(Network, 6);
        });
        QTest::newRow("time code off, on") << Action([](QWidget &w) {
            click(w, "btn_all_time_code_enable");
            QVERIFY(!isGreen(w, "btn_all_time_code_enable"));
            click(w, "btn_all_time_code_enable");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendTimeCodeEnable(Network, 0);
            p.sendTimeCodeEnable(Network, 1);
        });
        QTest::newRow("format status off") << Action([](QWidget &w) {
            click(w, "btn_all_osd_enable");
            QVERIFY(!isGreen(w, "btn_all_osd_enable"));
        }) << Expected([](LVX4420_workdata &p) { p.sendFormatStatusEnable(Network, 0); });
        QTest::newRow("save presets") << Action([](QWidget &w) {
            clickAndConfirm(w, "btn_save_to_custom1");
            clickAndConfirm(w, "btn_save_to_custom2");
        }) << Expected([](LVX4420_workdata &p) {
            p.sendSaveCustom(Network, 1);
            p.sendSaveCustom(Network, 2);
        });
        QTest::newRow("selectors set from code send nothing") << Action([](QWidget &w) {
            for (QComboBox *combo : w.findChildren<QComboBox *>()) {
                if (!combo->objectName().startsWith("comboBox_win_") &&
                    !combo->objectName().startsWith("comboBox_switcher_"))
                    combo->setCurrentIndex(combo->count() - 1);
            }
        }) << Expected([](LVX4420_workdata &) {});
    }
    void colourAndControlFrames() { runFrameTable(); }

    // The device holds what the pages sent: a whole round of changes applied
    // by the simulated device gives the expected state.
    void deviceFollowsThePages()
    {
        choose(*panel, "comboBox_source", 3);
        choose(*panel, "comboBox_umd_text_color", 6);
        choose(*panel, "comboBox_all_windows", 0);
        choose(*panel, "comboBox_time_code_background_color", 9);
        choose(*panel, "comboBox_windows", 7);
        choose(*panel, "comboBox_channel", 5);
        click(*panel, "radioButton_audio_meter_off");
        choose(*panel, "comboBox_audio_source_from", 8);
        choose(*panel, "comboBox_output_format", 7);
        choose(*panel, "comboBox_border_color", 1);
        click(*panel, "btn_audio_alarm_enable");
        enterText(*panel, "lineEdit_sdi12", "PGM");
        QCOMPARE(sent().size(), 9);
        const StatusPayload &s = device->state().status();
        QCOMPARE(s.windows[2].umdTextColor, quint8(6));
        QCOMPARE(s.windows[1].umdTextColor, quint8(7));
        for (const WindowStatus &window : s.windows)
            QCOMPARE(window.timeCodeBackgroundColor, quint8(9));
        QCOMPARE(s.windows[7].channelPair, quint8(5));
        QVERIFY(!s.windows[7].audioMeter);
        QVERIFY(s.windows[6].audioMeter);
        QCOMPARE(s.audioSource, quint8(8));
        QCOMPARE(s.outputFormatCode, quint8(14));
        QVERIFY(s.border);
        QVERIFY(!s.audioAlarm);
        QCOMPARE(s.windows[11].umdText, QStringLiteral("PGM"));
    }

    // A value the panel sends is what its window selectors show afterwards
    // for that window (all sixteen for "All Windows"), not the older one.
    void selectorsShowWhatWasSent()
    {
        startPanel();
        auto *umdText = widget<QComboBox>(*panel, "comboBox_umd_text_color");
        auto *formatBackground = widget<QComboBox>(*panel, "comboBox_format_background_text_color");
        auto *channel = widget<QComboBox>(*panel, "comboBox_channel");
        auto *meterOff = widget<QRadioButton>(*panel, "radioButton_audio_meter_off");

        choose(*panel, "comboBox_source", 3);
        choose(*panel, "comboBox_umd_text_color", 2);
        choose(*panel, "comboBox_source", 1);
        QCOMPARE(umdText->currentIndex(), 0);
        choose(*panel, "comboBox_source", 3);
        QCOMPARE(umdText->currentIndex(), 2);

        choose(*panel, "comboBox_all_windows", 0);
        choose(*panel, "comboBox_format_background_text_color", 11);
        for (int index : {16, 5, 0}) {
            formatBackground->setCurrentIndex(0);
            choose(*panel, "comboBox_all_windows", index);
            QCOMPARE(formatBackground->currentIndex(), 11);
        }

        choose(*panel, "comboBox_windows", 2);
        choose(*panel, "comboBox_channel", 4);
        click(*panel, "radioButton_audio_meter_off");
        choose(*panel, "comboBox_windows", 0);
        QCOMPARE(channel->currentIndex(), 0);
        choose(*panel, "comboBox_windows", 2);
        QCOMPARE(channel->currentIndex(), 4);
        QVERIFY(meterOff->isChecked());
        click(*panel, "radioButton_audio_meter_on");
        choose(*panel, "comboBox_windows", 0);
        choose(*panel, "comboBox_windows", 2);
        QVERIFY(!meterOff->isChecked());

        // Window selectors only show; the colour and audio choices went out.
        QCOMPARE(sent().size(), 5);
    }

    // Once a reply has shown the panel's own changes, the device's next reply
    // overwrites them: the selectors then show the reply's values. A reply
    // from before they were shown leaves them.
    void replyOverwritesWhatWasSent()
    {
        panel->setStatusPause(0);
        auto *umdText = widget<QComboBox>(*panel, "comboBox_umd_text_color");
        auto *channel = widget<QComboBox>(*panel, "comboBox_channel");
        choose(*panel, "comboBox_source", 3);
        choose(*panel, "comboBox_umd_text_color", 2);
        choose(*panel, "comboBox_windows", 2);
        choose(*panel, "comboBox_channel", 4);
        QCOMPARE(sent().size(), 2);
        // A reply the device sent before the commands (to no read-all after them).
        DeviceModel before;
        QVERIFY(device->sendTo(before.statusFrame(Network), QHostAddress::LocalHost,
                               protocol->commandPort()));
        QTRY_VERIFY(!panel->isApplyingStatus() &&
                    widget<QLineEdit>(*panel, "lineEdit_sdi1")->text() ==
                        before.status().windows[0].umdText);
        QCOMPARE(umdText->currentIndex(), 2);
        QCOMPARE(channel->currentIndex(), 4);
        // The device is read and shows them.
        protocol->sendReadAll(Network);
        QVERIFY(device->waitForFrames(1));
        QTRY_VERIFY(!panel->findChild<DeviceConnection *>()->isWanted(lv::CmdUmdTextColor, 3));
        device->clearFrames();
        // Another controller changes window 3, then the device reports.
        const QList<QByteArray> elsewhere = encoded([](LVX4420_workdata &p) {
            p.sendUmdTextColor(Network, 3, 4);
            p.sendWindowAudioChannel(Network, 3, 6);
        });
        for (const QByteArray &frame : elsewhere)
            QVERIFY(device->state().apply(frame).accepted);
        QVERIFY(device->sendStatus());
        QTRY_COMPARE(umdText->currentIndex(), 4);
        QTRY_COMPARE(channel->currentIndex(), 6);
        choose(*panel, "comboBox_source", 1);
        choose(*panel, "comboBox_source", 3);
        QCOMPARE(umdText->currentIndex(), 4);
        choose(*panel, "comboBox_windows", 0);
        choose(*panel, "comboBox_windows", 2);
        QCOMPARE(channel->currentIndex(), 6);
        QCOMPARE(sent(), QList<QByteArray>());
    }

    // While a reply is being applied, the selectors send nothing; a label
    // typed and finished is the operator's and is sent, like the switch
    // buttons, and the device is read again once the pause is over.
    void heldBackWhileAReplyIsApplied()
    {
        // Long enough for every gesture below at the line's pace.
        panel->setStatusPause(2000);
        bool acted = false;
        bool applyingThroughout = true;
        QTimer::singleShot(200, this, [&] {
            applyingThroughout = panel->isApplyingStatus();
            // What the device holds by the time it is read again.
            for (const QByteArray &frame : encoded([](LVX4420_workdata &p) {
                     p.sendUmdText(Network, 1, QStringLiteral("REREAD"));
                 }))
                device->state().apply(frame);
            choose(*panel, "comboBox_umd_text_color", 2);
            choose(*panel, "comboBox_time_code_background_color", 3);
            choose(*panel, "comboBox_channel", 4);
            click(*panel, "radioButton_audio_meter_off");
            choose(*panel, "comboBox_audio_source_from", 5);
            choose(*panel, "comboBox_border_color", 1);
            choose(*panel, "comboBox_output_format", 3);
            enterText(*panel, "lineEdit_sdi4", "HELD");
            click(*panel, "btn_sdi1");
            click(*panel, "btn_all_umd_on");
            click(*panel, "btn_all_audio_meter_on");
            click(*panel, "btn_audio_alarm_enable");
            click(*panel, "btn_all_time_code_enable");
            click(*panel, "btn_all_osd_enable");
            applyingThroughout = applyingThroughout && panel->isApplyingStatus();
            acted = true;
        });
        QVERIFY(device->sendStatus());
        QTRY_VERIFY(acted && !panel->isApplyingStatus());
        QVERIFY(applyingThroughout);
        QList<int> codes;
        for (const QByteArray &frame : sent())
            codes << uchar(frame.at(lv::CodeOffset));
        QCOMPARE(codes,
                 (QList<int>{lv::CmdUmdText, lv::CmdUmdSwitch, lv::CmdAllUmd, lv::CmdAllAudioMeters,
                             lv::CmdAudioAlarmEnable, lv::CmdTimeCodeEnable,
                             lv::CmdFormatStatusEnable, lv::CmdReadAll}));
        // Its answer is applied (the next case starts from a quiet window).
        QTRY_VERIFY(replyApplied(QStringLiteral("REREAD")));
    }

    // Loading a preset: the load command, a pause in which the window keeps
    // reacting, then the read-all request, which the device answers. Nothing
    // reaches the device while it loads: a click made meanwhile follows the
    // read of the loaded state.
    void loadPreset_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Expected>("load");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QString>("busy");
        QTest::newRow("default") << "btn_load_default" << Expected([](LVX4420_workdata &p) {
            p.sendLoadDefault(Network);
        }) << 3000 << "loading the factory default…";
        QTest::newRow("custom 1") << "btn_load_custom1" << Expected([](LVX4420_workdata &p) {
            p.sendLoadCustom(Network, 1);
        }) << 2000 << "loading Custom 1…";
        QTest::newRow("custom 2") << "btn_load_custom2" << Expected([](LVX4420_workdata &p) {
            p.sendLoadCustom(Network, 2);
        }) << 2000 << "loading Custom 2…";
    }
    void loadPreset()
    {
        QFETCH(QString, button);
        QFETCH(Expected, load);
        QFETCH(int, pauseMs);
        QFETCH(QString, busy);
        QList<QByteArray> duringPause;
        QString noteDuringPause;
        bool clickedDuringPause = false;
        QTimer::singleShot(pauseMs / 2, this, [&] {
            duringPause = device->frames();
            noteDuringPause = widget<QLabel>(*panel, "label_link_state")->text();
            click(*panel, "btn_sdi1");
            clickedDuringPause = true;
        });
        answerNextQuestion(button + QLatin1String("_yes"));
        QElapsedTimer elapsed;
        elapsed.start();
        click(*panel, button);
        QVERIFY(elapsed.elapsed() >= pauseMs);
        QVERIFY(clickedDuringPause);
        QCOMPARE(duringPause, encoded(load));
        // The link label says the panel is busy, and no longer once it is over.
        QCOMPARE(noteDuringPause, busy);
        QCOMPARE(widget<QLabel>(*panel, "label_link_state")->text(), QString());
        QCOMPARE(sent(), encoded([&](LVX4420_workdata &p) {
                     load(p);
                     p.sendReadAll(Network);
                     p.sendUmdSwitch(Network, 1, 0);
                 }));
        // The device's answer is applied (the next case starts from a quiet window).
        QTRY_VERIFY(replyApplied(device->state().status().windows[0].umdText));
    }

    // A save is confirmed in the link label for a few seconds.
    void saveSaysSaved()
    {
        clickAndConfirm(*panel, "btn_save_to_custom2");
        QCOMPARE(widget<QLabel>(*panel, "label_link_state")->text(),
                 QStringLiteral("Saved to Custom 2"));
        QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(*panel, "label_link_state")->text(), QString(),
                                  8000);
        sent();
    }

    // The factory default replaces the whole show: it is asked first, and
    // Cancel sends nothing.
    // Every preset button that replaces something asks first; Cancel sends
    // nothing.
    void presetsAskFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::newRow("load default") << "btn_load_default"
                                      << "loadDefaultQuestion";
        QTest::newRow("load custom 1") << "btn_load_custom1"
                                       << "loadCustomQuestion";
        QTest::newRow("load custom 2") << "btn_load_custom2"
                                       << "loadCustomQuestion";
        QTest::newRow("save custom 1") << "btn_save_to_custom1"
                                       << "saveCustomQuestion";
        QTest::newRow("save custom 2") << "btn_save_to_custom2"
                                       << "saveCustomQuestion";
    }
    void presetsAskFirst()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        QString box;
        answerNextQuestion(button + QLatin1String("_no"), &box);
        click(*panel, button);
        QCOMPARE(box, question);
        QVERIFY(!device->waitForFrames(1, 200));
        QCOMPARE(sent(), QList<QByteArray>{});
    }

    // A second preset click and a page button during the first one's pause:
    // the second load waits for the first one's loading time, each load's
    // read-all goes out after it, and the window survives.
    void presetClickedDuringPause()
    {
        // The device's state changes once it has loaded Custom 1: the window
        // ends showing the second, newer reply.
        QObject context;
        connect(device.get(), &FakeDevice::frameReceived, &context, [&](const QByteArray &frame) {
            if (uchar(frame.at(lv::CodeOffset)) != lv::CmdLoadCustom ||
                frame.at(lv::BodyOffset) != 1)
                return;
            for (const QByteArray &text : encoded([](LVX4420_workdata &p) {
                     p.sendUmdText(Network, 1, QStringLiteral("SECOND"));
                 }))
                device->state().apply(text);
        });
        int inner = 0;
        QTimer::singleShot(300, this, [&] {
            ++inner;
            clickAndConfirm(*panel, "btn_load_custom1");
        });
        QTimer::singleShot(600, this, [&] {
            ++inner;
            click(*panel, "btn_colors");
            click(*panel, "btn_umd_overlay");
        });
        clickAndConfirm(*panel, "btn_load_custom2");
        QCOMPARE(inner, 2);
        // The second load's read-all follows its loading time.
        QTRY_COMPARE_WITH_TIMEOUT(device->framesWithCode(lv::CmdReadAll).size(), 2, 5000);
        QCOMPARE(sent(), encoded([](LVX4420_workdata &p) {
                     p.sendLoadCustom(Network, 2);
                     p.sendReadAll(Network);
                     p.sendLoadCustom(Network, 1);
                     p.sendReadAll(Network);
                 }));
        QTRY_VERIFY(replyApplied(QStringLiteral("SECOND")));
    }

    // The window closed and deleted during a preset's pause: no crash, and no
    // read-all from a window that is gone.
    void windowDeletedDuringPause()
    {
        QTimer::singleShot(200, this, [&] { panel.reset(); });
        answerNextQuestion(QStringLiteral("btn_load_custom1_yes"));
        QMetaObject::invokeMethod(panel.get(), "on_btn_load_custom1_clicked");
        QVERIFY(!panel);
        QTest::qWait(50);
        const QList<int> codes = device->codes();
        QCOMPARE(codes, QList<int>{lv::CmdLoadCustom});
    }
};

QTEST_MAIN(PagesTest)
#include "tst_pages.moc"
