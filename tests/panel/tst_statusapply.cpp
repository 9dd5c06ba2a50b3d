// The device's read-all reply applied to the window: every widget it covers,
// replies that overlap, a window closed in the middle, and hostile fields.
// Replies come from the simulated device state and reach the panel's command
// socket by UDP on 127.0.0.1.

#include "device/deviceconnection.h"
#include "link/frame.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "settings/setwidget.h"
#include "support/fakedevice.h"
#include "support/statusreplies.h"
#include "widgets/modegroupbox.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace
{

constexpr int Windows = 16;

// A panel pointed at a fake device on 127.0.0.1, with that device selected,
// so that replies sent to its command socket are taken. The pause inside an
// application is left out unless a test acts during it.
struct Panel {
    FakeDevice device;
    std::unique_ptr<LVX_Widget> w;
    LVX4420_workdata *work = nullptr;
    quint16 commandPort = 0;

    explicit Panel(int pauseMs = 0) : w(std::make_unique<LVX_Widget>(nullptr, device.endpoints()))
    {
        w->setStatusPause(pauseMs);
        work = w->findChild<LVX4420_workdata *>();
        work->setTarget(QStringLiteral("127.0.0.1"), lv::DeviceAddress1, lv::DeviceAddress2);
        commandPort = work->commandPort();
    }

    bool send(const QByteArray &frame)
    {
        return device.sendTo(frame, QHostAddress::LocalHost, commandPort);
    }
    bool send(const StatusPayload &status) { return send(status.toFrame(1)); }

    template <typename T> T *find(const QString &name) const { return w->findChild<T *>(name); }
    QComboBox *combo(const QString &name) const { return find<QComboBox>(name); }
    QString umdField(int n) const
    {
        return find<QLineEdit>(QStringLiteral("lineEdit_sdi%1").arg(n))->text();
    }
};

SetWidget *settingsWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *settings = qobject_cast<SetWidget *>(top))
            return settings;
    }
    return nullptr;
}

// Runs `action` `delayMs` after the panel has started applying a reply, that
// is inside the application's pause.
class DuringPause : public QObject
{
public:
    DuringPause(const LVX_Widget *w, int delayMs, std::function<void()> action)
    {
        connect(&poll, &QTimer::timeout, this, [this, w, delayMs, action] {
            if (!w->isApplyingStatus())
                return;
            poll.stop();
            QTimer::singleShot(delayMs, this, action);
        });
        poll.start(5);
    }

private:
    QTimer poll;
};

// The reply is applied from the event loop; the application that shows
// `marker` as window 1's UMD text has ended.
bool applied(const Panel &p, const QString &marker)
{
    return !p.w->isApplyingStatus() && p.umdField(1) == marker;
}

// A rich reply: every window different, every field away from its start value.
StatusPayload richReply(const DeviceModel &state)
{
    StatusPayload s = state.status();
    s.layoutModeCode = 92;
    s.outputFormatCode = 3; // "1080p30"
    s.audioSource = 7;
    s.allAudioMeters = false;
    s.allUmd = true;
    s.formatStatus = false;
    s.timeCode = true;
    s.audioAlarm = false;
    s.border = true;
    s.locked = true;
    s.dhcp = true;
    s.switcherMode = false;
    for (int i = 0; i < Windows; ++i) {
        WindowStatus &w = s.windows[size_t(i)];
        w.source = quint8(Windows - i);
        w.umd = i % 3 != 0;
        w.umdTextColor = quint8((i + 1) % 16);
        w.umdBackgroundColor = quint8((i + 3) % 16);
        w.audioMeter = i % 2 == 1;
        w.channelPair = quint8((i + 2) % 8);
        w.formatTextColor = quint8((i + 5) % 16);
        w.formatBackgroundColor = quint8((i + 7) % 16);
        w.timeCodeTextColor = quint8((i + 9) % 16);
        w.timeCodeBackgroundColor = quint8((i + 11) % 16);
        w.umdText = QStringLiteral("CAM %1").arg(i + 1);
        s.switcherSource[size_t(i)] = quint8((i * 5) % 16 + 1);
    }
    s.deviceName = QStringLiteral("STUDIO B");
    return s;
}

// The window shows `s` in every widget the application sets from the reply's
// own values (the selectors of the audio and colour pages as loaded for the
// window their window selectors show).
void checkShows(const Panel &p, const StatusPayload &s)
{
    for (int n = 1; n <= Windows; ++n) {
        const WindowStatus &w = s.windows[size_t(n - 1)];
        QCOMPARE(p.umdField(n), w.umdText);
        QCOMPARE(p.combo(QStringLiteral("comboBox_win_%1").arg(n))->currentIndex(),
                 int(w.source) - 1);
        QCOMPARE(p.combo(QStringLiteral("comboBox_switcher_%1").arg(n))->currentIndex(),
                 int(s.switcherSource[size_t(n - 1)]) - 1);
    }
    QCOMPARE(p.combo("comboBox_output_format")->currentIndex(),
             lv::outputFormatIndex(s.outputFormatCode));
    QCOMPARE(p.combo("comboBox_select_win")->currentIndex(), lv::layoutFamily(s.layoutModeCode));
    QCOMPARE(p.combo("comboBox_audio_source_from")->currentIndex(), int(s.audioSource));
    QCOMPARE(p.combo("comboBox_border_color")->currentIndex(), s.border ? 1 : 0);
    QCOMPARE(settingsWindow()->findChild<QComboBox *>("comboBox_network")->currentIndex(),
             s.dhcp ? 1 : 0);
    QCOMPARE(p.find<QWidget>("groupBox_control")->isEnabled(), !s.locked);

    const int audioWindow = p.combo("comboBox_windows")->currentIndex() + 1;
    const int umdWindow = qMax(1, p.combo("comboBox_source")->currentIndex());
    const int overlayWindow = qMax(1, p.combo("comboBox_all_windows")->currentIndex());
    const WindowStatus &audio = s.windows[size_t(audioWindow - 1)];
    const WindowStatus &umd = s.windows[size_t(umdWindow - 1)];
    const WindowStatus &overlay = s.windows[size_t(overlayWindow - 1)];
    QCOMPARE(p.find<QRadioButton>("radioButton_audio_meter_on")->isChecked(), audio.audioMeter);
    QCOMPARE(p.find<QRadioButton>("radioButton_audio_meter_off")->isChecked(), !audio.audioMeter);
    QCOMPARE(p.combo("comboBox_channel")->currentIndex(), int(audio.channelPair));
    QCOMPARE(p.combo("comboBox_umd_text_color")->currentIndex(), int(umd.umdTextColor));
    QCOMPARE(p.combo("comboBox_umd_background_color")->currentIndex(), int(umd.umdBackgroundColor));
    QCOMPARE(p.combo("comboBox_format_status_text_color")->currentIndex(),
             int(overlay.formatTextColor));
    QCOMPARE(p.combo("comboBox_format_background_text_color")->currentIndex(),
             int(overlay.formatBackgroundColor));
    QCOMPARE(p.combo("comboBox_time_code_text_color")->currentIndex(),
             int(overlay.timeCodeTextColor));
    QCOMPARE(p.combo("comboBox_time_code_background_color")->currentIndex(),
             int(overlay.timeCodeBackgroundColor));
}

QColor roleColour(const QLabel *label, QPalette::ColorRole role)
{
    return label->palette().color(role);
}

// The UMD texts of every preview tile of window `n`.
QStringList tileUmdTexts(const Panel &p, int n)
{
    QStringList texts;
    for (ModeGroupBox *tile : p.w->findChildren<ModeGroupBox *>()) {
        if (tile->objectName() != QLatin1String("g_sdi") &&
            tile->findChild<QLabel *>("win_text_label")->text() == QString::number(n))
            texts << tile->findChild<QLabel *>("label_umd_char")->text();
    }
    return texts;
}

// A frame of `payload` as the device sends a read-all reply.
QByteArray replyFrame(const QByteArray &payload)
{
    return lv::makeFrame(lv::DeviceAddress1, lv::DeviceAddress2, 1, lv::CmdReadAll,
                         QByteArray(1, '\0') + payload);
}

void putText(QByteArray &payload, int offset, int lengthByte, const QVector<ushort> &units)
{
    payload[offset] = char(lengthByte);
    for (int i = 0; i < units.size(); ++i) {
        payload[offset + 1 + 2 * i] = char(units[i] & 0xFF);
        payload[offset + 2 + 2 * i] = char(units[i] >> 8);
    }
}

} // namespace

class StatusApplyTest : public QObject
{
    Q_OBJECT

private slots:
    // One rich reply, checked against every widget it reaches; nothing is sent.
    void richReplyOnEveryWidget()
    {
        Panel p;
        const StatusPayload s = richReply(p.device.state());
        QVERIFY(p.send(s));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, s.windows[0].umdText), 6000);
        checkShows(p, s);
        QCOMPARE(p.device.frames().size(), 0);

        // The whole window: name, switches, page, layout, preview.
        QCOMPARE(p.find<QLineEdit>("lineEdit_custom_name")->text(), s.deviceName);
        QCOMPARE(p.combo("comboBox_select_win")->currentIndex(), 4);
        QCOMPARE(p.combo("comboBox_output_format")->currentText(), QStringLiteral("1080p30"));
        QCOMPARE(p.find<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QVERIFY(p.find<QPushButton>("btn_win9_3")->styleSheet().contains("mode_9_03_on.bmp"));
        QVERIFY(!p.find<QPushButton>("btn_win16_1")->styleSheet().contains("_on.bmp"));
        const QString green = lvstyle::greenButton();
        const QString grey = lvstyle::greyButton();
        const struct {
            const char *button;
            bool on;
        } switches[] = {
            {"btn_all_umd_on", s.allUmd},
            {"btn_all_audio_meter_on", s.allAudioMeters},
            {"btn_audio_alarm_enable", s.audioAlarm},
            {"btn_all_osd_enable", s.formatStatus},
            {"btn_all_time_code_enable", s.timeCode},
        };
        for (const auto &sw : switches)
            QCOMPARE(p.find<QPushButton>(sw.button)->styleSheet(), sw.on ? green : grey);
        QCOMPARE(p.find<QPushButton>("btn_lock")->styleSheet(), lvstyle::yellowButton());

        // Every preview tile of window N, in every tile set as it is shown
        // (set A, one window, shows each layout's own text instead).
        int tilesSeen = 0;
        QSet<ModeGroupBox *> seen;
        for (int layout : lv::layoutModeCodes) {
            p.w->showLayoutMode(layout);
            for (ModeGroupBox *tile : p.w->findChildren<ModeGroupBox *>()) {
                if (tile->objectName() == QLatin1String("g_sdi") || tile->isHidden() ||
                    tile->property("tileSet").toString() == QLatin1String("A") ||
                    seen.contains(tile))
                    continue; // the form's placeholder, never shown; or not shown now
                seen.insert(tile);
                bool isWindow = false;
                const int n = tile->findChild<QLabel *>("win_text_label")->text().toInt(&isWindow);
                if (!isWindow || n < 1 || n > Windows)
                    continue;
                ++tilesSeen;
                const WindowStatus &w = s.windows[size_t(n - 1)];
                const auto *umd = tile->findChild<QLabel *>("label_umd_char");
                const auto *osd = tile->findChild<QLabel *>("label_osd");
                const auto *timeCode = tile->findChild<QLabel *>("label_time_code");
                const auto *meter = tile->findChild<QLabel *>("label_audio_meter");
                QCOMPARE(umd->text(), w.umdText);
                QCOMPARE(umd->isHidden(), !w.umd);
                QCOMPARE(roleColour(umd, QPalette::WindowText), colorFromIndex(w.umdTextColor));
                QCOMPARE(roleColour(umd, QPalette::Window), colorFromIndex(w.umdBackgroundColor));
                QCOMPARE(roleColour(osd, QPalette::WindowText), colorFromIndex(w.formatTextColor));
                QCOMPARE(roleColour(osd, QPalette::Window),
                         colorFromIndex(w.formatBackgroundColor));
                QCOMPARE(roleColour(timeCode, QPalette::WindowText),
                         colorFromIndex(w.timeCodeTextColor));
                QCOMPARE(roleColour(timeCode, QPalette::Window),
                         colorFromIndex(w.timeCodeBackgroundColor));
                QVERIFY(osd->isHidden());       // format status off
                QVERIFY(!timeCode->isHidden()); // time code on
                QVERIFY(meter->isHidden());     // all meters off
            }
        }
        QCOMPARE(tilesSeen, 120);
        for (int n = 1; n <= Windows; ++n) {
            QCOMPARE(p.find<QPushButton>(QStringLiteral("btn_sdi%1").arg(n))->styleSheet(),
                     s.windows[size_t(n - 1)].umd ? green : grey);
        }
    }

    // The same reply again, after the operator changed things: it is older
    // than the commands (no read-all left after them), so the window shows
    // it with the commands applied and never paints their values back; what
    // the operator changed without a command (a text field emptied from
    // code) shows the reply again. A one-window layout shows its own texts
    // in its tile.
    void sameReplyAgain_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("modeClick");
        QTest::newRow("9 windows, after a mode click") << 92 << true;
        QTest::newRow("9 windows") << 92 << false;
        QTest::newRow("window 5 full screen") << 5 << false;
    }
    void sameReplyAgain()
    {
        QFETCH(int, layout);
        QFETCH(bool, modeClick);
        Panel p;
        StatusPayload s = richReply(p.device.state());
        s.layoutModeCode = quint8(layout);
        s.locked = false; // the pages stay usable
        StatusPayload expected = s;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(p.send(s));
            QTRY_VERIFY_WITH_TIMEOUT(applied(p, s.windows[0].umdText), 6000);
            checkShows(p, expected);
            const QString button = expected.layoutModeCode == 92  ? QStringLiteral("btn_win9_3")
                                   : expected.layoutModeCode == 5 ? QStringLiteral("btn_win1_5")
                                                                  : QStringLiteral("btn_win16_1");
            QVERIFY(p.find<QPushButton>(button)->styleSheet().contains("_on.bmp"));
            for (ModeGroupBox *tile : p.w->findChildren<ModeGroupBox *>()) {
                if (tile->objectName() == QLatin1String("g_sdi") || tile->isHidden())
                    continue;
                const int n = tile->findChild<QLabel *>("win_text_label")->text().toInt();
                const auto *umd = tile->findChild<QLabel *>("label_umd_char");
                // The single tile of a one-window layout is window 1's tile.
                const WindowStatus &w = expected.windows[size_t(layout == 5 ? 0 : n - 1)];
                if (layout == 5) {
                    QCOMPARE(n, 5);
                    QCOMPARE(umd->text(), QStringLiteral("SDI 05"));
                } else {
                    QCOMPARE(umd->text(), w.umdText);
                }
                QCOMPARE(roleColour(umd, QPalette::WindowText), colorFromIndex(w.umdTextColor));
                QCOMPARE(umd->isHidden(), !w.umd);
            }
            if (round == 1)
                break;

            // The operator: 16-window layout (in one row), every UMD text red,
            // window 2's UMD switched; window 1's text field emptied from code
            // (no edit of the operator's, which a reply would leave alone), so
            // that its text shows when the next reply is applied.
            p.find<QLineEdit>("lineEdit_sdi1")->setText(QString());
            if (modeClick)
                p.find<QPushButton>("btn_win16_1")->click();
            p.combo("comboBox_source")->setCurrentIndex(0);
            emit p.combo("comboBox_umd_text_color")->activated(2);
            p.find<QPushButton>("btn_sdi2")->click();
            QTRY_COMPARE(p.device.frames().size(), modeClick ? 3 : 2);
            DeviceModel asked;
            asked.setStatus(s);
            for (const QByteArray &frame : p.device.frames())
                asked.apply(frame);
            expected = asked.status();
            QVERIFY(!(expected == s));
        }
    }

    // The audio and colour selectors are loaded for the window their window
    // selector shows, not always for window 1.
    void selectorsFollowTheirWindow_data()
    {
        QTest::addColumn<int>("audioWindowIndex");
        QTest::addColumn<int>("umdWindowIndex");
        QTest::addColumn<int>("overlayWindowIndex");
        QTest::newRow("WIN 5, SDI_03, Window_12") << 4 << 3 << 12;
        QTest::newRow("All Windows shows window 1") << 0 << 0 << 0;
        QTest::newRow("last windows") << 15 << 16 << 16;
    }
    void selectorsFollowTheirWindow()
    {
        QFETCH(int, audioWindowIndex);
        QFETCH(int, umdWindowIndex);
        QFETCH(int, overlayWindowIndex);
        Panel p;
        const std::pair<const char *, int> choices[] = {
            {"comboBox_windows", audioWindowIndex},
            {"comboBox_source", umdWindowIndex},
            {"comboBox_all_windows", overlayWindowIndex},
        };
        for (const auto &choice : choices) {
            QComboBox *combo = p.combo(choice.first);
            combo->setCurrentIndex(choice.second);
            emit combo->activated(choice.second);
        }
        const StatusPayload s = richReply(p.device.state());
        QVERIFY(p.send(s));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, s.windows[0].umdText), 6000);
        QCOMPARE(p.combo("comboBox_windows")->currentIndex(), audioWindowIndex);
        QCOMPARE(p.combo("comboBox_source")->currentIndex(), umdWindowIndex);
        QCOMPARE(p.combo("comboBox_all_windows")->currentIndex(), overlayWindowIndex);
        checkShows(p, s);
        QCOMPARE(p.device.frames().size(), 0);
    }

    // Replies arriving while one is applied: applied one at a time, the newest
    // last and whole; the flag that holds back commands never drops in
    // between.
    void overlappingReplies_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two replies 300 ms apart") << 2;
        QTest::newRow("burst of thirty") << 30;
    }
    void overlappingReplies()
    {
        QFETCH(int, count);
        Panel p(1000);
        QVector<StatusPayload> replies;
        for (int k = 0; k < count; ++k)
            replies << sequenceReply(p.device.state().status(), k + 1);

        // The flag, sampled from before the first reply to after the last.
        QVector<bool> samples;
        QTimer sampler;
        sampler.setInterval(5);
        connect(&sampler, &QTimer::timeout, this, [&] { samples << p.w->isApplyingStatus(); });
        sampler.start();

        // 300 ms into the first reply's pause: the others at once.
        bool othersSent = false;
        const DuringPause inPause(p.w.get(), 300, [&] {
            QVERIFY(p.w->isApplyingStatus());
            for (int k = 1; k < count; ++k)
                QVERIFY(p.send(replies[k]));
            othersSent = true;
        });
        QVERIFY(p.send(replies[0]));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, replies.last().windows[0].umdText), 8000);
        QVERIFY(othersSent);
        sampler.stop();
        samples << p.w->isApplyingStatus();

        const int first = int(samples.indexOf(true));
        const int last = int(samples.lastIndexOf(true));
        QVERIFY(first >= 0);
        for (int i = first; i <= last; ++i)
            QVERIFY2(samples[i], qPrintable(QStringLiteral("flag dropped at sample %1").arg(i)));
        QVERIFY(!samples.last());

        checkShows(p, replies.last());
        // The replies sent nothing.
        QCOMPARE(p.device.codes(), QList<int>{});
    }

    // The operator changes something during a reply's pause: the command goes
    // out at once, the rest of the older reply never paints the old value
    // back, and the device is read once more to show what it now holds.
    void operatorChangeDuringPause_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("newStyle");
        QTest::newRow("LOCK") << "btn_lock" << int(lv::CmdLock) << lvstyle::yellowButton();
        QTest::newRow("Format Status")
            << "btn_all_osd_enable" << int(lv::CmdFormatStatusEnable) << lvstyle::greyButton();
    }
    void operatorChangeDuringPause()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        QFETCH(QString, newStyle);
        Panel p(1000);
        StatusPayload old = p.device.state().status();
        old.locked = false;
        old.formatStatus = true;
        old.windows[0].umdText = QStringLiteral("OLD");
        const QString deviceText = p.device.state().status().windows[0].umdText;
        QVERIFY(deviceText != old.windows[0].umdText);

        auto *target = p.find<QPushButton>(button);
        bool clicked = false;
        QStringList stylesAfterClick;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (clicked)
                stylesAfterClick << target->styleSheet();
        });
        sampler.start(5);
        const DuringPause inPause(p.w.get(), 300, [&] {
            target->click();
            clicked = true;
        });
        QVERIFY(p.send(old));
        // The click, then one read-all; its reply is the device's state.
        QTRY_COMPARE(p.device.codes(), (QList<int>{code, lv::CmdReadAll}));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, deviceText), 5000);
        sampler.stop();
        QVERIFY(!stylesAfterClick.isEmpty());
        QVERIFY2(!stylesAfterClick.contains(QString()) &&
                     stylesAfterClick.count(newStyle) == stylesAfterClick.size(),
                 "the older reply painted the old value back");
        QCOMPARE(target->styleSheet(), newStyle);
    }

    // A reply's master switches and window switches: the preview shows a
    // window's UMD label and meter exactly when the device model says the
    // output shows them (the controller's status document and the Companion
    // feedbacks read the same rule).
    void shownAsTheModelSays_data()
    {
        QTest::addColumn<bool>("allUmd");
        QTest::addColumn<bool>("allMeters");
        QTest::addColumn<QList<int>>("windowsOff");
        QTest::newRow("masters on, window 3 off") << true << true << QList<int>{3};
        QTest::newRow("UMD master off, window 5 off") << false << true << QList<int>{5};
        QTest::newRow("meter master off") << true << false << QList<int>{};
        QTest::newRow("both off, every window on") << false << false << QList<int>{};
        QTest::newRow("masters on, all windows off")
            << true << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    }
    void shownAsTheModelSays()
    {
        QFETCH(bool, allUmd);
        QFETCH(bool, allMeters);
        QFETCH(QList<int>, windowsOff);
        Panel p;
        StatusPayload s = p.device.state().status();
        s.layoutModeCode = 160;
        s.allUmd = allUmd;
        s.allAudioMeters = allMeters;
        for (int n = 1; n <= Windows; ++n) {
            s.windows[size_t(n - 1)].umd = !windowsOff.contains(n);
            s.windows[size_t(n - 1)].audioMeter = !windowsOff.contains(n);
        }
        s.windows[0].umdText = QStringLiteral("RULE");
        QVERIFY(p.send(s));
        QTRY_VERIFY(applied(p, QStringLiteral("RULE")));
        int tiles = 0;
        for (ModeGroupBox *tile : p.w->findChildren<ModeGroupBox *>()) {
            if (tile->objectName() == QLatin1String("g_sdi") || tile->isHidden())
                continue;
            ++tiles;
            const int n = tile->findChild<QLabel *>("win_text_label")->text().toInt();
            QCOMPARE(!tile->findChild<QWidget *>("label_umd_char")->isHidden(),
                     DeviceModel::umdShown(s, n));
            QCOMPARE(!tile->findChild<QWidget *>("label_audio_meter")->isHidden(),
                     DeviceModel::meterShown(s, n));
        }
        QCOMPARE(tiles, Windows);
    }

    // A click while a read-all is on its way: that read-all's reply is older
    // than the click and does not undo it on screen. A reply to a read-all
    // that left after the click and does not show it means the device lost
    // the command: it is sent again, and the device takes it.
    void olderReplyKeepsTheClick()
    {
        Panel p;
        auto *lock = p.find<QPushButton>("btn_lock");
        p.device.setAnswering(false); // the read-all below is answered by hand
        p.work->sendReadAll(1);
        QVERIFY(p.device.waitForFrames(1));
        lock->click();
        QTRY_COMPARE(p.device.framesWithCode(lv::CmdLock).size(), 1);
        QCOMPARE(lock->styleSheet(), lvstyle::yellowButton());

        StatusPayload older = p.device.state().status();
        QVERIFY(!older.locked);
        older.windows[0].umdText = QStringLiteral("OLDER");
        QVERIFY(p.send(older));
        QTRY_VERIFY(applied(p, QStringLiteral("OLDER")));
        QCOMPARE(lock->styleSheet(), lvstyle::yellowButton());

        // The device never took the lock: the next reply shows it unlocked.
        p.device.setAnswering(true);
        p.work->sendReadAll(1);
        QTRY_COMPARE(p.device.framesWithCode(lv::CmdLock).size(), 2);
        QTRY_VERIFY(p.device.state().status().locked);
        QCOMPARE(lock->styleSheet(), lvstyle::yellowButton());
    }

    // A command no reply ever shows: sent three times in all, then given up;
    // the link label says so and the window shows what the device holds.
    void commandNeverTakenIsGivenUp()
    {
        Panel p;
        auto *lock = p.find<QPushButton>("btn_lock");
        p.device.setAnswering(false); // a device that drops the lock
        lock->click();
        StatusPayload unlocked = p.device.state().status();
        for (int send = 1; send <= DeviceConnection::MaxTries; ++send) {
            QTRY_COMPARE(p.device.framesWithCode(lv::CmdLock).size(), send);
            QCOMPARE(lock->styleSheet(), lvstyle::yellowButton());
            p.work->sendReadAll(1);
            QTRY_COMPARE(p.device.framesWithCode(lv::CmdReadAll).size(), send);
            unlocked.windows[0].umdText = QStringLiteral("REPLY %1").arg(send);
            QVERIFY(p.send(unlocked));
            QTRY_VERIFY(applied(p, unlocked.windows[0].umdText));
        }
        QCOMPARE(lock->styleSheet(), lvstyle::greenButton());
        const QString label = p.find<QLabel>("label_link_state")->text();
        QVERIFY2(label.startsWith(QStringLiteral("not taken by the device: ")), qPrintable(label));
        QVERIFY(!p.device.waitForFrames(2 * DeviceConnection::MaxTries + 1, 200));
    }

    // Deleting the window during the pause of an application.
    void closedDuringPause()
    {
        Panel p(1000);
        QSignalSpy gone(p.w.get(), &QObject::destroyed);
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (p.w && p.w->isApplyingStatus()) {
                p.w.reset();
                closer.stop();
            }
        });
        closer.start();
        QVERIFY(p.send(richReply(p.device.state())));
        // Returns once the application has come back from its pause.
        QVERIFY(gone.wait(5000));
        QVERIFY(!p.w);
        // The device's socket and the event loop go on.
        QTimer after;
        after.setSingleShot(true);
        QSignalSpy tick(&after, &QTimer::timeout);
        after.start(50);
        QVERIFY(tick.wait(1000));
    }

    // A reply shorter than 778 bytes changes nothing, also when it arrives in
    // the pause of another one.
    void shortReplyChangesNothing()
    {
        Panel p(1000);
        QByteArray payload = richReply(p.device.state()).toPayload();
        payload.truncate(StatusPayload::NameOffset - 1);
        const QByteArray shortFrame = replyFrame(payload);
        QCOMPARE(shortFrame.size(), StatusPayload::MinFrameSize - 1);

        p.w->onStatusData(shortFrame);
        QVERIFY(!p.w->isApplyingStatus());
        QCOMPARE(p.umdField(1), QString());
        QCOMPARE(p.combo("comboBox_win_1")->currentIndex(), 0);
        QCOMPARE(p.combo("comboBox_output_format")->currentIndex(), 0);

        // In the middle of an application: it neither replaces the waiting
        // reply nor lowers the flag.
        const StatusPayload s = sequenceReply(p.device.state().status(), 3);
        bool stillApplying = false;
        const DuringPause inPause(p.w.get(), 300, [&] {
            p.w->onStatusData(shortFrame);
            QVERIFY(p.send(shortFrame));
            stillApplying = p.w->isApplyingStatus();
        });
        QVERIFY(p.send(s));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, s.windows[0].umdText), 6000);
        QVERIFY(stillApplying);
        checkShows(p, s);
        QCOMPARE(p.device.frames().size(), 0);
    }

    // Every field at its extreme: applied without a crash, each selector
    // showing no item where the value has none, nothing sent.
    void extremeFields_data()
    {
        QTest::addColumn<bool>("high");
        QTest::newRow("zeros and empty texts") << false;
        QTest::newRow("values above their ranges, long and odd texts") << true;
    }
    void extremeFields()
    {
        QFETCH(bool, high);
        Panel p;
        // A valid reply first, so that a kept value is told from a reset one.
        const StatusPayload before = sequenceReply(p.device.state().status(), 35); // layout 161
        QVERIFY(p.send(before));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, before.windows[0].umdText), 6000);

        QByteArray payload = richReply(p.device.state()).toPayload();
        payload.resize(StatusPayload::NameOffset + StatusPayload::NameLimit);
        const uchar fill = high ? 0xFF : 0x00;
        payload[StatusPayload::LayoutModeOffset] = char(high ? 255 : 0);
        payload[StatusPayload::OutputFormatOffset] = char(high ? 0x0F : 0x00);
        payload[StatusPayload::AudioOffset] = char(high ? 0x1F : 0x00); // source 31 or none
        payload[StatusPayload::ControlFlagsOffset] = char(fill);
        for (int i = 0; i < Windows; ++i) {
            payload[StatusPayload::WindowSourceOffset + i] = char(high ? 17 + 14 * i : 0);
            payload[StatusPayload::SwitcherSourceOffset + i] = char(high ? 255 - i : 0);
            for (int b = 0; b < StatusPayload::UmdAttrSize; ++b)
                payload[StatusPayload::UmdAttrOffset + StatusPayload::UmdAttrSize * i + b] =
                    char(fill);
            for (int b = 0; b < StatusPayload::WindowAttrSize; ++b)
                payload[StatusPayload::WindowAttrOffset + StatusPayload::WindowAttrSize * i + b] =
                    char(fill);
        }
        // Window 1: a marker text; the others: lone surrogates, odd lengths,
        // lengths beyond the field (high) or empty texts (zeros).
        const QString marker = QStringLiteral("X");
        putText(payload, StatusPayload::UmdTextOffset, 2, {'X'});
        for (int i = 1; i < Windows; ++i) {
            const int slot = StatusPayload::UmdTextOffset + StatusPayload::UmdTextSlotSize * i;
            if (!high) {
                putText(payload, slot, 0, {'A', 'B'});
                continue;
            }
            QVector<ushort> units(17, ushort('a' + i));
            units[0] = 0xD800; // high surrogate without its low half
            units[5] = 0xDC00; // low surrogate alone
            putText(payload, slot, i % 2 ? 255 : 2 * i + 1, units);
        }
        // The name: a length beyond the field and beyond the frame (high).
        QVector<ushort> nameUnits(32, ushort('N'));
        nameUnits[3] = 0xD801;
        putText(payload, StatusPayload::NameLengthOffset, high ? 255 : 0, nameUnits);
        if (high)
            payload.truncate(StatusPayload::NameOffset + 41);
        QVERIFY(p.send(replyFrame(payload)));
        QTRY_VERIFY_WITH_TIMEOUT(applied(p, marker), 6000);

        for (int n = 1; n <= Windows; ++n) {
            QCOMPARE(p.combo(QStringLiteral("comboBox_win_%1").arg(n))->currentIndex(), -1);
            QCOMPARE(p.combo(QStringLiteral("comboBox_switcher_%1").arg(n))->currentIndex(), -1);
        }
        const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
        for (int n = 2; n <= Windows; ++n) {
            const int slot =
                StatusPayload::UmdTextOffset + StatusPayload::UmdTextSlotSize * (n - 1);
            const int count = std::min<int>(bytes[slot], StatusPayload::UmdTextLimit);
            const QString reported = readStatusText(bytes + slot + 1, count);
            QCOMPARE(reported.isEmpty(), !high);
            // The preview shows the text as reported; the field keeps what a
            // window's text can hold, from the start.
            const QStringList shown = tileUmdTexts(p, n);
            QVERIFY(!shown.isEmpty());
            for (const QString &text : shown)
                QCOMPARE(text, reported);
            QCOMPARE(p.umdField(n), reported.left(lv::MaxUmdTextChars));
        }
        if (high) // 255 clamped to the 34-byte field
            QCOMPARE(tileUmdTexts(p, 2).value(0).size(), 17);
        // A layout code of no family keeps the family selector.
        QCOMPARE(p.combo("comboBox_select_win")->currentIndex(), 8);
        QCOMPARE(p.combo("comboBox_output_format")->currentIndex(), -1);
        QCOMPARE(p.combo("comboBox_audio_source_from")->currentIndex(), high ? -1 : 0);
        QCOMPARE(p.combo("comboBox_border_color")->currentIndex(), high ? 1 : 0);
        // Length 255 clamped to the bytes left in the frame (41), or 0.
        const int nameCount = high ? int(payload.size()) - StatusPayload::NameOffset : 0;
        const QString name = readStatusText(bytes + StatusPayload::NameOffset, nameCount);
        QCOMPARE(name.size(), high ? 21 : 0); // 41 bytes left in the frame
        QCOMPARE(p.find<QLineEdit>("lineEdit_custom_name")->text(), name);
        // Background colours 16 … 31 are loaded as they are: no item shown.
        QCOMPARE(p.combo("comboBox_umd_background_color")->currentIndex(), high ? -1 : 0);
        QCOMPARE(p.combo("comboBox_umd_text_color")->currentIndex(), high ? 15 : 0);
        QCOMPARE(p.device.frames().size(), 0);
    }

    // The output format selector from a device code.
    void outputFormat_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("7") << 7 << QStringLiteral("1080p60");
        QTest::newRow("6") << 6 << QStringLiteral("720p50");
        QTest::newRow("1") << 1 << QStringLiteral("1080i50");
        QTest::newRow("0: none") << 0 << QString();
        QTest::newRow("15: none") << 15 << QString();
    }
    void outputFormat()
    {
        QFETCH(int, code);
        QFETCH(QString, shown);
        Panel p;
        p.w->showOutputFormat(code);
        QCOMPARE(p.combo("comboBox_output_format")->currentText(), shown);
        QCOMPARE(p.combo("comboBox_output_format")->currentIndex() == -1, shown.isEmpty());
    }
};

QTEST_MAIN(StatusApplyTest)
#include "tst_statusapply.moc"
