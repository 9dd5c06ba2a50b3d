/*
 * Drives the control panel inside the test process and compares what it shows with the device's
 * own state. That state comes by another road: deviceState runs the command-line controller as a
 * separate process and parses its JSON. A test starts the panel with startPanel, acts on it
 * through helpers that find widgets by object name, and hands the state to differences, which
 * reports the first disagreement. The settings window is looked up among the application's
 * top-level windows, so its helpers need a running panel. The previous message handler, kept by
 * dropFrameLines, is the one piece of shared state.
 */
#include "e2esupport.h"

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "protocol/tables.h"
#include "resources/resources.h"
#include "settings/setwidget.h"
#include "widgets/styles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

namespace e2e
{

namespace
{

// Set by dropFrameLines and called by filterFrameLines for each message it lets through.
QtMessageHandler g_previousHandler = nullptr;

// Thins out the test log: debug messages and one recurring notice of Qt's platform plugins are
// dropped, and everything else goes on to the earlier handler with its type and context.
void filterFrameLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        return; // one line per frame, port and pause traces
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_previousHandler(type, context, message);
}

// Takes variants so that texts, numbers and switches share one wording; a bool appears as true or
// false.
QString mismatch(const QString &what, const QVariant &shown, const QVariant &expected)
{
    return QStringLiteral("%1 shows %2, the device holds %3")
        .arg(what, shown.toString(), expected.toString());
}

} // namespace

// The prefix goes in front of the controller's path, so a wrapper can launch it: the first word of
// the joined line is the program and the rest are its arguments. With an empty prefix the
// controller itself is that first word.
CtlResult runCtl(const QStringList &arguments, const QStringList &prefix)
{
    const QStringList line = prefix + QStringList{QStringLiteral(CTL_PATH)} + arguments;
    return runProcess(line.first(), line.mid(1));
}

// Returns the parsed status, or an empty object when three runs have failed; differences takes the
// empty object as "did not answer".
QJsonObject deviceState(quint16 port, const QString &address)
{
    // A busy machine can delay an answer past the controller's wait: ask
    // again a few times before giving up.
    CtlResult r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = runCtl({QStringLiteral("--device"), address, QStringLiteral("--port"),
                    QString::number(port), QStringLiteral("--timeout"), QStringLiteral("1000"),
                    QStringLiteral("status")});
        if (r.code == 0)
            return QJsonDocument::fromJson(r.out).object();
    }
    // Reports the last attempt alone. It is a warning, so filterFrameLines does not drop it.
    qWarning("lv4420ctl status: exit %d %s", r.code, r.err.constData());
    return QJsonObject();
}

// Polls until the value at the path equals the expected one, and returns the last value read
// either way, so that the caller's comparison can show what was there instead.
QJsonValue waitForValue(quint16 port, const QString &path, const QJsonValue &expected,
                        const QString &address)
{
    QJsonValue value;
    QElapsedTimer timer;
    timer.start();
    // The time is checked before an attempt, not during it: one that starts just under 3 seconds
    // still runs to its end, including the repeats inside deviceState.
    for (int attempt = 0; attempt < 10 && timer.elapsed() < 3000; ++attempt) {
        value = valueAt(deviceState(port, address), path);
        if (value == expected)
            break;
        // qWait keeps the event loop turning, so the panel in this process can go on sending while
        // the test waits.
        QTest::qWait(100);
    }
    return value;
}

// Puts loopback in place of the broadcast address, so a scan stays on this machine. Local port 0
// lets the system choose a free one, so tests do not collide over a fixed port.
LinkEndpoints loopbackTo(quint16 port)
{
    LinkEndpoints e;
    e.broadcastAddress = QHostAddress::LocalHost;
    e.devicePort = port;
    e.localPort = 0;
    return e;
}

// Call this once per process: a second call would get filterFrameLines back as the previous
// handler, and the filter would then forward to itself without end.
void dropFrameLines()
{
    g_previousHandler = qInstallMessageHandler(filterFrameLines);
}

std::unique_ptr<LVX_Widget> startPanel(const LinkEndpoints &endpoints)
{
    lvInitResources();
    // The stored language decides the texts; the tests read English ones.
    QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
    // QSettings without arguments finds its store by the organization and application names, so
    // both must be set before the language is written, and the language before the panel is
    // started.
    QCoreApplication::setApplicationName(QStringLiteral("translator"));
    QSettings().setValue(QStringLiteral("Language"), QStringLiteral("EN"));
    std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);
    panel->resize(1400, 900);
    panel->show();
    return panel;
}

// Searches the top-level windows by type, so no pointer to the settings window has to be passed
// around. Returns null if there is none yet.
SetWidget *settingsWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *settings = qobject_cast<SetWidget *>(top))
            return settings;
    }
    return nullptr;
}

// Types as a user would. Key events raise the signals for edited text and for Return, which a
// plain setText does not.
void enterText(QWidget &window, const QString &name, const QString &text)
{
    auto *field = widget<QLineEdit>(window, name);
    reveal(field);
    field->setFocus();
    // With the old text selected, the first key replaces it; otherwise the new text would be added
    // to it.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Must be called before the action that raises the question, because the question's exec() does
// not return to the caller until it is answered. It returns at once and leaves a timer behind to
// do the clicking.
void acceptNextQuestion()
{
    // Polls from the event loop that the question's own exec() runs.
    auto *timer = new QTimer(qApp);
    // On the heap because the timer's callback uses it long after this function has returned; the
    // callback deletes it on its last run.
    QElapsedTimer *age = new QElapsedTimer;
    age->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, age] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a question the timer keeps looking for 5 seconds, then falls through to the
        // clean-up without having clicked.
        if (!box && age->elapsed() < 5000)
            return;
        if (box) {
            for (QAbstractButton *button : box->buttons()) {
                // Goes by role, so the button's wording and language do not matter. A button with
                // another role, such as YesRole, is not clicked.
                if (box->buttonRole(button) == QMessageBox::AcceptRole) {
                    button->click();
                    break;
                }
            }
        }
        delete age;
        // The timer is still emitting its signal, so it is deleted later from the event loop;
        // stopping it prevents another run that would use the deleted clock.
        timer->deleteLater();
        timer->stop();
    });
    timer->start(20);
}

// Goes through the settings window as a user would: chooses the serial mode, types the path into
// the editable list and presses the connect button. True needs both an open port and the panel's
// interface selector at 0.
bool connectSerial(LVX_Widget &panel, const QString &path)
{
    click(panel, QStringLiteral("btn_settings"));
    SetWidget *settings = settingsWindow();
    if (!settings)
        return false;
    auto *mode = settings->findChild<QComboBox *>(QStringLiteral("comboBox_connection_mode"));
    choose(*settings, mode->objectName(), 1); // "Serial Port"
    auto *port = settings->findChild<QComboBox *>(QStringLiteral("comCOM"));
    port->lineEdit()->clear();
    QTest::keyClicks(port->lineEdit(), path);
    QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("btn_connect")),
                      Qt::LeftButton);
    return settings->serialPort()->isOpen() && panel.interfaceSelector() == 0;
}

// Starts a scan and waits up to 8 seconds for its result to reach the widgets. The caller says
// which device entry and which first UMD text to expect.
bool scanAndRead(LVX_Widget &panel, const QString &item, const QString &umd1)
{
    auto *devices = panel.findChild<QComboBox *>(QStringLiteral("comboBox_devName"));
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("lineEdit_sdi1"));
    // A sentinel that no reply holds, so the wait sees this scan's reply.
    field->setText(QStringLiteral("\x01"));
    click(panel, QStringLiteral("btn_scan"));
    return QTest::qWaitFor(
        [&] {
            // The entry alone is not enough: the text shows that the status has arrived, and
            // isApplyingStatus that the panel has finished spreading it over its widgets.
            return devices->findText(item) >= 0 && devices->currentText() == item &&
                   field->text() == umd1 && !panel.isApplyingStatus();
        },
        8000);
}

// An empty write buffer means Qt has passed the bytes to the system, not that the device has read
// them. False if there is no settings window or the wait runs out.
bool serialFlushed()
{
    SetWidget *settings = settingsWindow();
    return settings &&
           QTest::qWaitFor([settings] { return settings->serialPort()->bytesToWrite() == 0; });
}

// Compares the whole style sheet with the green one, so a button with any other style counts as
// off.
bool isGreen(QWidget &window, const QString &name)
{
    return widget<QWidget>(window, name)->styleSheet() == lvstyle::greenButton();
}

// Returns an empty text when panel and state agree, otherwise a sentence about the first mismatch;
// later ones stay unreported until that one is gone.
QString differences(LVX_Widget &panel, const QJsonObject &state)
{
    if (state.isEmpty())
        return QStringLiteral("the device did not answer");
    const auto comboIndex = [&](const QString &name) {
        return widget<QComboBox>(panel, name)->currentIndex();
    };
    const auto flag = [&](const char *key) { return state.value(QLatin1String(key)).toBool(); };
    const auto number = [&](const char *key) { return state.value(QLatin1String(key)).toInt(); };
    const QJsonArray windows = state.value(QStringLiteral("windows")).toArray();
    const QJsonArray switcher = state.value(QStringLiteral("switcher")).toArray();
    // Checked before the loops, because reading past the end of a QJsonArray gives an undefined
    // value that would pass for 0 or an empty text.
    if (windows.size() != 16 || switcher.size() != 16)
        return QStringLiteral("the state has no 16 windows and outputs");

    QString name = state.value(QStringLiteral("name")).toString();
    // The panel shows this one name, in upper or lower case, under another text, so the expected
    // name is changed to match.
    if (name.compare(QLatin1String("LV4420"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("QUAD SPLIT");
    const QString shownName = widget<QLineEdit>(panel, "lineEdit_custom_name")->text();
    if (shownName != name)
        return mismatch(QStringLiteral("the name"), shownName, name);

    for (int n = 1; n <= 16; ++n) {
        const QJsonObject w = windows.at(n - 1).toObject();
        const QString umdText = w.value(QStringLiteral("umdText")).toString();
        const QString field =
            widget<QLineEdit>(panel, QStringLiteral("lineEdit_sdi%1").arg(n))->text();
        if (field != umdText)
            return mismatch(QStringLiteral("UMD text %1").arg(n), field, umdText);
        // List position 0 is input 1, hence the + 1 here and for the outputs below; the state
        // counts inputs from 1.
        const int source = comboIndex(QStringLiteral("comboBox_win_%1").arg(n)) + 1;
        if (source != w.value(QStringLiteral("source")).toInt())
            return mismatch(QStringLiteral("window %1's source").arg(n), source,
                            w.value(QStringLiteral("source")).toInt());
        const int output = comboIndex(QStringLiteral("comboBox_switcher_%1").arg(n)) + 1;
        if (output != switcher.at(n - 1).toInt())
            return mismatch(QStringLiteral("output %1's input").arg(n), output,
                            switcher.at(n - 1).toInt());
        // A window's button is green only when its own switch and the master switch are both on.
        // With the master off, a window that is still on in the state must show as off.
        const bool umdOn = w.value(QStringLiteral("umd")).toBool() && flag("allUmd");
        // The two sides are known to differ here, so the shown value is simply the opposite of the
        // expected one.
        if (isGreen(panel, QStringLiteral("btn_sdi%1").arg(n)) != umdOn)
            return mismatch(QStringLiteral("UMD switch %1").arg(n), !umdOn, umdOn);
    }

    struct Switch {
        const char *button;
        const char *key;
    };
    for (const Switch &s :
         {Switch{"btn_all_umd_on", "allUmd"}, Switch{"btn_all_audio_meter_on", "allAudioMeters"},
          Switch{"btn_audio_alarm_enable", "audioAlarm"},
          Switch{"btn_all_time_code_enable", "timeCode"},
          Switch{"btn_all_osd_enable", "formatStatus"}}) {
        if (isGreen(panel, QLatin1String(s.button)) != flag(s.key))
            return mismatch(QLatin1String(s.button), !flag(s.key), flag(s.key));
    }

    struct Selector {
        const char *combo;
        int expected;
    };
    const int audioWindow = comboIndex(QStringLiteral("comboBox_windows"));
    // The first entry of this list has no window of its own: positions 0 and 1 both give index 0,
    // and position 5 gives index 4. The overlay list works the same way, while the audio list
    // above starts directly with window 1.
    const int umdWindow = qMax(1, comboIndex(QStringLiteral("comboBox_source"))) - 1;
    const int overlayWindow = qMax(1, comboIndex(QStringLiteral("comboBox_all_windows"))) - 1;
    const auto windowValue = [&](int index, const char *key) {
        return windows.at(index).toObject().value(QLatin1String(key)).toInt();
    };
    // Expected list positions. Layout and format codes are converted by the protocol tables, the
    // rest of the numbers serve as positions as they are. Per-window values belong to the window
    // currently chosen in the panel, so the choice itself is not judged.
    const Selector selectors[] = {
        {"comboBox_select_win", lv::layoutFamily(number("layout"))},
        {"comboBox_output_format", lv::outputFormatIndex(number("outputFormatCode"))},
        {"comboBox_audio_source_from", number("audioSource")},
        {"comboBox_border_color", flag("border") ? 1 : 0},
        {"comboBox_channel", windowValue(audioWindow, "channelPair")},
        {"comboBox_umd_text_color", windowValue(umdWindow, "umdTextColor")},
        {"comboBox_umd_background_color", windowValue(umdWindow, "umdBackgroundColor")},
        {"comboBox_format_status_text_color", windowValue(overlayWindow, "formatTextColor")},
        {"comboBox_format_background_text_color",
         windowValue(overlayWindow, "formatBackgroundColor")},
        {"comboBox_time_code_text_color", windowValue(overlayWindow, "timeCodeTextColor")},
        {"comboBox_time_code_background_color",
         windowValue(overlayWindow, "timeCodeBackgroundColor")},
    };
    for (const Selector &s : selectors) {
        if (comboIndex(QLatin1String(s.combo)) != s.expected)
            return mismatch(QLatin1String(s.combo), comboIndex(QLatin1String(s.combo)), s.expected);
    }
    const bool meter =
        windows.at(audioWindow).toObject().value(QStringLiteral("audioMeter")).toBool();
    if (widget<QRadioButton>(panel, "radioButton_audio_meter_on")->isChecked() != meter)
        return mismatch(QStringLiteral("the audio meter of the chosen window"), !meter, meter);

    const bool enabled = widget<QWidget>(panel, "groupBox_control")->isEnabled();
    // The work area must be enabled exactly when the device is not locked, so it is equality that
    // signals the error. The message reports "not enabled" as the lock shown.
    if (enabled == flag("locked"))
        return mismatch(QStringLiteral("the work area's lock"), !enabled, flag("locked"));
    SetWidget *settings = settingsWindow();
    const int network = settings->findChild<QComboBox *>("comboBox_network")->currentIndex();
    // Position 1 stands for DHCP and 0 for a fixed address.
    if (network != (flag("dhcp") ? 1 : 0))
        return mismatch(QStringLiteral("the network mode"), network, flag("dhcp"));
    return QString();
}

} // namespace e2e
