// What the operator sees, compared to the pixel with stored pictures: the
// panel at start in both languages, the six pages, the preview in a dozen
// layouts, the device bar in its states, the locked look, the title bar, the
// settings window in both languages and an open list of each combo style.
//
// Each picture is taken in a process of its own (the program runs itself
// with --scene NAME), so that no scene depends on the ones before it.
// The pictures live in tests/panel/golden/qt<major>/; each Qt major version
// keeps its own (their styles draw a few details differently). On a mismatch
// the test writes the picture it got and a difference picture (differing
// pixels red over a faded copy of the stored one) into golden-actual/ beside
// the test program. scripts/record-golden.sh records the pictures again, on
// purpose, after a change of look.
//
// Everything that moves is held still: the digital clocks show a fixed
// moment, the analogue clocks' dials are masked, the link label's times are
// replaced by fixed ones, the serial port field holds a fixed path, and the
// test keeps its own settings, locale, style and font set-up.

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "support/fakedevice.h"
#include "support/panelharness.h"
#include "widgets/myhtimedate.h"
#include "widgets/mytimedate.h"
#include "widgets/mytimewidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{

const QDateTime FixedMoment(QDate(2021, 3, 2), QTime(15, 4, 9));

QString goldenDir()
{
    return QStringLiteral(LV_GOLDEN_DIR);
}

QString actualDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/golden-actual");
}

bool recording()
{
    return qEnvironmentVariableIsSet("LV_GOLDEN_RECORD");
}

QWidget *settingsWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("SetWidget"))
            return widget;
    }
    return nullptr;
}

// Holds the clocks still: the digital ones show a fixed moment (set just
// before the grab, so no tick comes between), the analogue dials are masked.
QImage take(QWidget *widget)
{
    QWidget *window = widget->window();
    for (MyTimeDate *clock : window->findChildren<MyTimeDate *>())
        clock->showDateTime(FixedMoment);
    for (MyHTimeDate *clock : window->findChildren<MyHTimeDate *>())
        clock->showDateTime(FixedMoment);
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::magenta);
    for (MyTimeWidget *clock : widget->findChildren<MyTimeWidget *>()) {
        if (!clock->isVisibleTo(widget))
            continue;
        // The hands stay inside the dial, 10 pixels within the outer disc.
        const int radius = clock->height() / 2 - 9;
        if (radius <= 0)
            continue;
        const QPoint centre = clock->mapTo(widget, clock->rect().center() + QPoint(1, 1));
        painter.drawRect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    }
    return image;
}

// Differing pixels red over a faded copy of the expected picture.
QImage difference(const QImage &expected, const QImage &actual, int &count)
{
    const QSize size = expected.size().expandedTo(actual.size());
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setOpacity(0.25);
    painter.drawImage(0, 0, expected);
    painter.end();
    count = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool inBoth = expected.rect().contains(x, y) && actual.rect().contains(x, y);
            if (!inBoth || expected.pixel(x, y) != actual.pixel(x, y)) {
                out.setPixel(x, y, qRgb(255, 0, 0));
                ++count;
            }
        }
    }
    return out;
}

// The panel as the program starts it, against a device on 127.0.0.1.
struct Scene {
    FakeDevice device;
    std::unique_ptr<LVX_Widget> w;
    int applied = 0;

    explicit Scene(const char *language, LinkEndpoints endpoints = {})
    {
        QSettings().clear();
        QSettings().setValue(QStringLiteral("Language"), QLatin1String(language));
        if (endpoints.devicePort == LinkEndpoints().devicePort)
            endpoints = device.endpoints();
        w = startControlPanel(endpoints);
        w->setStatusPause(0);
        QObject::connect(
            w->findChild<LVX4420_workdata *>(), &LVX4420_workdata::on_signals_Data, w.get(),
            [this] { ++applied; }, Qt::QueuedConnection);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    template <typename T = QWidget> T *child(const char *name) const
    {
        T *found = w->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    bool settled(int before)
    {
        return QTest::qWaitFor([&] { return applied > before && !w->isApplyingStatus(); }, 3000);
    }
    // SCANNING: the device answers, is chosen and read.
    bool choose()
    {
        const int before = applied;
        child<QAbstractButton>("btn_scan")->click();
        return QTest::qWaitFor([this] { return w->linkMonitor()->isWatching(); }, 3000) &&
               settled(before);
    }
    // The device's state, changed by `edit`, as its reply; waits until shown.
    bool reply(const std::function<void(StatusPayload &)> &edit)
    {
        StatusPayload status = device.state().status();
        edit(status);
        const int before = applied;
        return device.sendTo(status.toFrame(1), QHostAddress::LocalHost,
                             w->findChild<LVX4420_workdata *>()->commandPort()) &&
               settled(before);
    }
    // The link label's text, whose times run on, replaced by a fixed one.
    void fixLinkText(const QString &text) { child<QLabel>("label_link_state")->setText(text); }
    // Waits for the link to reach `state` with the heartbeat unanswered.
    bool goSilent(LinkMonitor::State state)
    {
        device.setAnswering(false);
        w->setHeartbeatInterval(50);
        return QTest::qWaitFor([&] { return w->linkMonitor()->state() == state; }, 8000);
    }
    void showPage(const char *button)
    {
        child<QAbstractButton>(button)->click();
        QCoreApplication::processEvents();
    }
};

QImage previewIn(int code)
{
    Scene s("EN");
    s.w->showWorkArea(true);
    // Arrived at from a layout of the other background, as a reply would switch it.
    s.w->showLayoutMode(code == 161 || code == 42 ? 160 : 161);
    s.w->showLayoutMode(code);
    QCoreApplication::processEvents();
    return take(s.child("groupBox_mode"));
}

QImage popupOf(QComboBox *combo)
{
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    if (!QTest::qWaitForWindowExposed(popup))
        return QImage();
    const QImage image = take(popup);
    combo->hidePopup();
    return image;
}

QImage settingsIn(const char *language, bool serial)
{
    Scene s(language);
    s.child<QAbstractButton>("btn_settings")->click();
    QWidget *settings = settingsWindow();
    if (!settings || !QTest::qWaitForWindowExposed(settings))
        return QImage();
    auto *mode = settings->findChild<QComboBox *>(QStringLiteral("comboBox_connection_mode"));
    if (serial) {
        mode->setCurrentIndex(1);
        emit mode->activated(1);
    }
    // The ports listed are the machine's own: a fixed one is shown instead.
    settings->findChild<QComboBox *>(QStringLiteral("comCOM"))
        ->setEditText(QStringLiteral("/dev/ttyUSB0"));
    const QImage image = take(settings);
    settings->hide();
    return image;
}

struct Shot {
    const char *name;
    std::function<QImage()> take;
};

const Shot Shots[] = {
    {"window_start_en",
     [] {
         Scene s("EN");
         return s.w->size() == QSize(1600, 812) ? take(s.w.get()) : QImage();
     }},
    {"window_start_cn",
     [] {
         Scene s("CN");
         return take(s.w.get());
     }},
    {"window_locked_en",
     [] {
         Scene s("EN");
         if (!s.choose())
             return QImage();
         s.child<QAbstractButton>("btn_lock")->click();
         return take(s.w.get());
     }},
    {"titlebar",
     [] {
         Scene s("EN");
         return take(s.child("widget"));
     }},
    // The six pages with the device's factory state read.
    {"page_layout",
     [] {
         Scene s("EN");
         return s.choose() ? take(s.child("groupBox_control")) : QImage();
     }},
    {"page_switcher",
     [] {
         Scene s("EN");
         const bool shown =
             s.choose() && s.reply([](StatusPayload &st) { st.switcherMode = true; });
         return shown ? take(s.child("groupBox_control")) : QImage();
     }},
    {"page_umd",
     [] {
         Scene s("EN");
         if (!s.choose())
             return QImage();
         s.showPage("btn_umd_overlay");
         return take(s.child("groupBox_control"));
     }},
    {"page_audio",
     [] {
         Scene s("EN");
         if (!s.choose())
             return QImage();
         s.showPage("btn_audio");
         return take(s.child("groupBox_control"));
     }},
    {"page_colors",
     [] {
         Scene s("EN");
         if (!s.choose())
             return QImage();
         s.showPage("btn_colors");
         return take(s.child("groupBox_control"));
     }},
    {"page_controls_cn",
     [] {
         Scene s("CN");
         if (!s.choose())
             return QImage();
         s.showPage("btn_controls");
         return take(s.child("groupBox_control"));
     }},
    // The preview: dark and grey backgrounds, clocks, large tiles, frames.
    {"preview_5", [] { return previewIn(5); }},
    {"preview_40", [] { return previewIn(40); }},
    {"preview_42", [] { return previewIn(42); }},
    {"preview_60", [] { return previewIn(60); }},
    {"preview_82", [] { return previewIn(82); }},
    {"preview_92", [] { return previewIn(92); }},
    {"preview_101", [] { return previewIn(101); }},
    {"preview_111", [] { return previewIn(111); }},
    {"preview_121", [] { return previewIn(121); }},
    {"preview_160", [] { return previewIn(160); }},
    {"preview_161", [] { return previewIn(161); }},
    {"preview_border_colours",
     [] {
         Scene s("EN");
         const bool shown = s.choose() && s.reply([](StatusPayload &st) {
             st.border = true;
             st.layoutModeCode = 91;
             for (int k = 0; k < 16; ++k) {
                 WindowStatus &win = st.windows[std::size_t(k)];
                 win.umdTextColor = quint8(k % 16);
                 win.umdBackgroundColor = quint8((k + 5) % 16);
                 win.formatTextColor = quint8((k + 2) % 16);
                 win.formatBackgroundColor = quint8((k + 9) % 16);
                 win.timeCodeTextColor = quint8((k + 6) % 16);
                 win.timeCodeBackgroundColor = quint8((k + 11) % 16);
             }
         });
         return shown ? take(s.child("groupBox_mode")) : QImage();
     }},
    // The device bar: no device, online, locked, stale, offline, port refused.
    {"devicebar_none",
     [] {
         Scene s("EN");
         return take(s.child("groupBox_set"));
     }},
    {"devicebar_online",
     [] {
         Scene s("EN");
         return s.choose() ? take(s.child("groupBox_set")) : QImage();
     }},
    {"devicebar_locked_cn",
     [] {
         Scene s("CN");
         if (!s.choose())
             return QImage();
         s.child<QAbstractButton>("btn_lock")->click();
         return take(s.child("groupBox_set"));
     }},
    {"devicebar_stale",
     [] {
         Scene s("EN");
         if (!s.choose() || !s.goSilent(LinkMonitor::State::Stale))
             return QImage();
         s.fixLinkText(QStringLiteral("LAN 127.0.0.1 · no answer for 1 s"));
         return take(s.child("groupBox_set"));
     }},
    {"devicebar_offline",
     [] {
         Scene s("EN");
         if (!s.choose() || !s.goSilent(LinkMonitor::State::Offline))
             return QImage();
         s.fixLinkText(QStringLiteral("LAN 127.0.0.1 · offline since 15:04:09"));
         return take(s.child("groupBox_set"));
     }},
    {"devicebar_port_refused",
     [] {
         QUdpSocket holder;
         if (!holder.bind(QHostAddress::AnyIPv4, 0))
             return QImage();
         FakeDevice other;
         LinkEndpoints endpoints = other.endpoints();
         endpoints.localPort = holder.localPort();
         Scene s("EN", endpoints);
         // The port is the system's choice: a fixed number is shown in its place.
         auto *note = s.child<QLabel>("label_command_port");
         note->setText(
             note->text().replace(QString::number(holder.localPort()), QStringLiteral("7000")));
         return take(s.child("groupBox_set"));
     }},
    {"settings_en", [] { return settingsIn("EN", false); }},
    {"settings_cn", [] { return settingsIn("CN", false); }},
    {"settings_serial_en", [] { return settingsIn("EN", true); }},
    // An open list of each combo style.
    {"popup_light",
     [] {
         Scene s("EN");
         return popupOf(s.child<QComboBox>("comboBox_language"));
     }},
    {"popup_dark",
     [] {
         Scene s("EN");
         if (!s.choose())
             return QImage();
         s.showPage("btn_controls");
         return popupOf(s.child<QComboBox>("comboBox_output_format"));
     }},
    {"popup_settings",
     [] {
         Scene s("EN");
         s.child<QAbstractButton>("btn_settings")->click();
         QWidget *settings = settingsWindow();
         if (!settings || !QTest::qWaitForWindowExposed(settings))
             return QImage();
         const QImage image =
             popupOf(settings->findChild<QComboBox *>(QStringLiteral("comboBox_connection_mode")));
         settings->hide();
         return image;
     }},
};

} // namespace

// One scene in a process of its own (the test program started with
// --scene NAME): a window's look can depend on the windows a process made
// before it (the locked look's dimming does), so every picture is taken in
// a fresh process. Prints what went wrong and returns non-zero on a mismatch.
int runScene(const QString &name)
{
    const Shot *shot = std::find_if(std::begin(Shots), std::end(Shots), [&name](const Shot &s) {
        return name == QLatin1String(s.name);
    });
    if (shot == std::end(Shots)) {
        std::fprintf(stderr, "no scene %s\n", qPrintable(name));
        return 2;
    }
    setUpPanelTestApplication();
    // No blinking text cursor: a focused field looks the same at any moment.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    const QImage actual = shot->take();
    if (actual.isNull()) {
        std::fprintf(stderr, "the scene could not be set up\n");
        return 1;
    }
    const QString stored = goldenDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (recording()) {
        QDir().mkpath(goldenDir());
        return actual.save(stored) ? 0 : 1;
    }
    QImage expected(stored);
    if (expected.isNull()) {
        std::fprintf(stderr, "%s is missing\n", qPrintable(stored));
        return 1;
    }
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    const QImage diff = difference(expected, actual, differing);
    if (differing == 0)
        return 0;
    QDir().mkpath(actualDir());
    const QString base = actualDir() + QLatin1Char('/') + name;
    actual.save(base + QStringLiteral(".png"));
    diff.save(base + QStringLiteral("_diff.png"));
    std::fprintf(stderr, "%d pixels differ (%dx%d against %dx%d); see %s\n", differing,
                 actual.width(), actual.height(), expected.width(), expected.height(),
                 qPrintable(actualDir()));
    return 1;
}

class GoldenTest : public QObject
{
    Q_OBJECT

private slots:
    void looksAsRecorded_data()
    {
        QTest::addColumn<QString>("scene");
        for (const Shot &shot : Shots)
            QTest::newRow(shot.name) << QString::fromLatin1(shot.name);
    }
    void looksAsRecorded()
    {
        QFETCH(QString, scene);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scene"), scene});
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForFinished(60000), "the scene took more than a minute");
        const QByteArray output = child.readAll();
        // The panel's own debug lines are left out of the report.
        QByteArrayList said;
        for (const QByteArray &line : output.split('\n')) {
            if (!line.startsWith("QDEBUG") && !line.contains("propagateSizeHints") &&
                !line.trimmed().isEmpty())
                said << line;
        }
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 said.join('\n').constData());
    }
};

int main(int argc, char *argv[])
{
    // Nothing of the user's or the machine's set-up reaches the pictures: a
    // settings location of its own, the offscreen platform, no style or
    // scale override, one locale.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_FONT_DPI", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME"})
        qunsetenv(name);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--scene") == 0) {
        // Quiet: the panel's debug lines are not the scene's report.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtWarningMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
        });
        return runScene(QString::fromLocal8Bit(argv[2]));
    }
    GoldenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_golden.moc"
