// Start-up of the control panel: the stored language decides the translation
// and the language selector; the command line sets the link endpoints.

#include "app/startup.h"
#include "panel/appcontext.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QUdpSocket>

namespace
{

// Stored language for the next start.
void storeLanguage(const QVariant &stored)
{
    // A default-constructed QSettings finds its store through these two names, so they must match
    // the ones the panel uses before the store is opened. language() checks that start-up sets the
    // same pair.
    QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
    QCoreApplication::setApplicationName(QStringLiteral("translator"));
    {
        // The inner block destroys the QSettings object, which writes pending changes out, before
        // the names change and before a panel reads the store.
        QSettings settings;
        // An invalid QVariant stands for a first run. The key has to be removed rather than
        // skipped, because an earlier row or test may have left a value behind.
        if (stored.isValid())
            settings.setValue(QStringLiteral("Language"), stored);
        else
            settings.remove(QStringLiteral("Language"));
    }
    // The names go back to neutral values so that a later check for "KTZ-Qt" and "translator" can
    // only pass if start-up set them itself.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("tst_startup"));
}

LinkEndpoints loopbackEndpoints()
{
    // Port 0 lets the system pick a free local port, so a panel under test does not depend on a
    // fixed one being available. The loopback address keeps its datagrams on this machine, and the
    // device port stays at the LinkEndpoints default.
    LinkEndpoints endpoints;
    endpoints.broadcastAddress = QHostAddress::LocalHost;
    endpoints.localPort = 0;
    return endpoints;
}

QWidget *settingsWindow()
{
    // The window is looked up by its meta-object class name, so its header is not needed here. The
    // result is null when no such top-level widget exists, and callers check that before use.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("SetWidget"))
            return widget;
    }
    return nullptr;
}

// The program itself, without any display: QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY removed unless `platform` is given.
QProcessEnvironment panelEnvironment(const QString &platform = QString())
{
    // Starting from the inherited environment keeps everything else the child needs, such as the
    // private XDG_CONFIG_HOME of the test run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    // The insertion comes after the removal loop, so a requested platform replaces an inherited
    // one instead of being removed with it.
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows built by the slot of the same
// name ending in _data. The rows share one process, and with it the application font, the
// application names, the translator and the settings store, so each test sets up whichever of
// these it depends on.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The font must be saved here, before the first
    // startControlPanel() call changes the application font, or oneFontThroughout() could not go
    // back to the initial state.
    void initTestCase()
    {
        lvInitResources();
        systemFont = QApplication::font();
    }

    // Runs after every test function and every data row. The translator outlives the panel, so
    // without this step one row's translation could still be installed when the next row starts.
    // Removing one that is not installed does no harm.
    void cleanup() { QCoreApplication::removeTranslator(&lvTranslator()); }

    void language_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("chinese");
        // The text language and the selector index are separate columns because they follow
        // different rules. Only an exact "EN" gives English texts, while only "CN" or a missing
        // value selects index 1.
        QTest::addColumn<int>("selectorIndex");

        QTest::newRow("first run") << QVariant() << true << 1;
        QTest::newRow("EN") << QVariant(QStringLiteral("EN")) << false << 0;
        QTest::newRow("CN") << QVariant(QStringLiteral("CN")) << true << 1;
        // The match is case-sensitive: "en" is not "EN", so the texts are Chinese, and it is not
        // "CN" either, so the selector stays at index 0. Any other value, such as "FR", ends the
        // same way.
        QTest::newRow("lower-case en") << QVariant(QStringLiteral("en")) << true << 0;
        QTest::newRow("other value") << QVariant(QStringLiteral("FR")) << true << 0;
    }

    void language()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, chinese);
        QFETCH(int, selectorIndex);

        // The settings store lives under the private XDG_CONFIG_HOME of the test.
        storeLanguage(stored);
        const LinkEndpoints endpoints = loopbackEndpoints();
        // The panel is destroyed when the function returns, which is before cleanup() takes the
        // translator away.
        const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);

        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("KTZ-Qt"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("translator"));
        // Widgets are found by object name and dereferenced directly, so the names used here must
        // stay in step with those in the panel.
        QCOMPARE(panel->findChild<QComboBox *>("comboBox_language")->currentIndex(), selectorIndex);
        QCOMPARE(panel->findChild<QPushButton *>("btn_scan")->text(),
                 chinese ? QStringLiteral("搜索") : QStringLiteral("SCANNING"));
        // The trailing spaces belong to the expected text in both languages.
        QCOMPARE(panel->findChild<QLabel *>("label_version")->text(),
                 chinese ? QStringLiteral("版本:1.0.3.8       ")
                         : QStringLiteral("Version:1.0.3.8       "));
        QCOMPARE(QApplication::font().pointSize(), 8);
        // QFont::family() returns the family that was asked for, not the one the system resolved,
        // so this holds on machines without that font. oneFontThroughout() looks at the resolved
        // face through QFontInfo.
        QCOMPARE(QApplication::font().family(), QStringLiteral("Microsoft YaHei"));
        // Start-up only reads the language.
        QCOMPARE(QSettings().value(QStringLiteral("Language")), stored);
        // Start-up hands back a hidden panel; showing it is left to the caller.
        QVERIFY(!panel->isVisible());
    }

    // Rows with valid set to false carry fillers in the last three columns, since options()
    // returns before it fetches them.
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<int>("devicePort");
        QTest::addColumn<int>("localPort");

        QTest::newRow("defaults") << QStringList() << true << "255.255.255.255" << 7000 << 7000;
        QTest::newRow("simulator")
            << QStringList{"--broadcast-address", "127.0.0.1", "--device-port", "7001"} << true
            << "127.0.0.1" << 7001 << 7000;
        // This row also covers the form with an equals sign; the other address rows pass the value
        // as a separate argument.
        QTest::newRow("unicast on another subnet") << QStringList{"--broadcast-address=10.20.30.40"}
                                                   << true << "10.20.30.40" << 7000 << 7000;
        // Port 0 is allowed for the local end, where binding to it means "choose one", but refused
        // for the device port, which has to name a real destination.
        QTest::newRow("system-chosen local port")
            << QStringList{"--local-port", "0"} << true << "255.255.255.255" << 7000 << 0;
        // A leading zero is decimal, as the operator means it.
        QTest::newRow("leading zero") << QStringList{"--broadcast-address", "127.0.0.010"} << true
                                      << "127.0.0.10" << 7000 << 7000;
        QTest::newRow("leading zero first") << QStringList{"--broadcast-address", "010.1.1.1"}
                                            << true << "10.1.1.1" << 7000 << 7000;
        // 08 is not a valid octal number, so a parser that takes a leading zero as octal would
        // reject this address instead of giving 8.
        QTest::newRow("not octal") << QStringList{"--broadcast-address", "127.0.0.08"} << true
                                   << "127.0.0.8" << 7000 << 7000;
        QTest::newRow("device port 0")
            << QStringList{"--device-port", "0"} << false << "" << 0 << 0;
        // 65535 is the largest port. Cut to 16 bits, 65536 would become 0, which is a valid local
        // port, so the range has to be checked before narrowing.
        QTest::newRow("port too large")
            << QStringList{"--local-port", "65536"} << false << "" << 0 << 0;
        QTest::newRow("port not a number")
            << QStringList{"--device-port", "70a"} << false << "" << 0 << 0;
        // 7001 itself is in range, so it is the sign alone that gets this refused.
        QTest::newRow("signed port")
            << QStringList{"--device-port", "+7001"} << false << "" << 0 << 0;
        QTest::newRow("host name")
            << QStringList{"--broadcast-address", "lv4420.local"} << false << "" << 0 << 0;
        QTest::newRow("IPv6") << QStringList{"--broadcast-address", "::1"} << false << "" << 0 << 0;
        QTest::newRow("three numbers")
            << QStringList{"--broadcast-address", "127.1"} << false << "" << 0 << 0;
        QTest::newRow("octet too large")
            << QStringList{"--broadcast-address", "127.0.0.256"} << false << "" << 0 << 0;
        QTest::newRow("hexadecimal")
            << QStringList{"--broadcast-address", "0x7f.0.0.1"} << false << "" << 0 << 0;
        // This row and the next two fail on the shape of the command line rather than on a value,
        // yet their message must also say what is allowed.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << false << "" << 0 << 0;
        QTest::newRow("missing value") << QStringList{"--local-port"} << false << "" << 0 << 0;
        QTest::newRow("extra argument") << QStringList{"127.0.0.1"} << false << "" << 0 << 0;
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);

        QCommandLineParser parser;
        LinkEndpoints endpoints;
        QString error;
        // The first element stands for the program name, which QCommandLineParser skips, so the
        // options start at the second.
        const PanelCommand command =
            readPanelOptions(parser, QStringList{"lv4420-panel"} + arguments, endpoints, error);
        QCOMPARE(command, valid ? PanelCommand::Run : PanelCommand::Refused);
        if (!valid) {
            // One line that says what is allowed.
            QVERIFY(!error.isEmpty());
            QVERIFY(!error.contains(QLatin1Char('\n')));
            QVERIFY2(error.contains(QLatin1String("(allowed: ")), qPrintable(error));
            return;
        }
        QVERIFY(error.isEmpty());
        QFETCH(QString, broadcast);
        QFETCH(int, devicePort);
        QFETCH(int, localPort);
        QCOMPARE(endpoints.broadcastAddress, QHostAddress(broadcast));
        // The casts match the int columns, because QCOMPARE needs both sides to have the same
        // type.
        QCOMPARE(int(endpoints.devicePort), devicePort);
        QCOMPARE(int(endpoints.localPort), localPort);
    }

    // The heartbeat option, and whether any endpoint option keeps the panel
    // from the device remembered from an earlier run.
    void heartbeatAndRemembered_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        // -1 reports that the option was not given, which keeps it apart from an explicit 0.
        QTest::addColumn<int>("heartbeatMs");
        QTest::addColumn<bool>("endpointGiven");
        QTest::newRow("defaults") << QStringList{} << true << -1 << false;
        QTest::newRow("heartbeat") << QStringList{"--heartbeat-ms", "500"} << true << 500 << false;
        QTest::newRow("heartbeat off") << QStringList{"--heartbeat-ms", "0"} << true << 0 << false;
        QTest::newRow("broadcast address")
            << QStringList{"--broadcast-address", "127.0.0.1"} << true << -1 << true;
        QTest::newRow("device port") << QStringList{"--device-port", "7001"} << true << -1 << true;
        // What counts is that the option is present, not its value: a local port of 0 still marks
        // an endpoint as given.
        QTest::newRow("local port") << QStringList{"--local-port", "0"} << true << -1 << true;
        QTest::newRow("negative heartbeat")
            << QStringList{"--heartbeat-ms", "-1"} << false << -1 << false;
        QTest::newRow("heartbeat not a number")
            << QStringList{"--heartbeat-ms", "2s"} << false << -1 << false;
        QTest::newRow("heartbeat over a day")
            << QStringList{"--heartbeat-ms", "3600001"} << false << -1 << false;
    }
    void heartbeatAndRemembered()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QCommandLineParser parser;
        LinkEndpoints endpoints;
        QString error;
        // 12345 is not an expected value in any row, so a match proves that readPanelOptions()
        // wrote the variable, even when the result is the -1 for "not given".
        int heartbeat = 12345;
        const PanelCommand command = readPanelOptions(
            parser, QStringList{"lv4420-panel"} + arguments, endpoints, error, &heartbeat);
        QCOMPARE(command, valid ? PanelCommand::Run : PanelCommand::Refused);
        if (!valid) {
            QVERIFY2(error.startsWith(QLatin1String("--heartbeat-ms: ")), qPrintable(error));
            return;
        }
        QFETCH(int, heartbeatMs);
        QFETCH(bool, endpointGiven);
        QCOMPARE(heartbeat, heartbeatMs);
        // The answer comes from the parser that readPanelOptions() has just filled, so this call
        // has to follow it.
        QCOMPARE(endpointOptionGiven(parser), endpointGiven);
    }

    void textOnly_data()
    {
        QTest::addColumn<QString>("argument");
        for (const char *a : {"--help", "-h", "--version", "-v"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }

    void textOnly()
    {
        QFETCH(QString, argument);
        QCommandLineParser parser;
        LinkEndpoints endpoints;
        QString error;
        QCOMPARE(readPanelOptions(parser, {"lv4420-panel", argument}, endpoints, error),
                 PanelCommand::TextOnly);
    }

    // The program answers a bad command line before it needs a window system:
    // without any display it names the problem and exits 2.
    void badCommandLineWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option")
            << QStringList{"--bogus"}
            << "lv4420-panel: Unknown option 'bogus'. (allowed: --broadcast-address ADDR, "
               "--device-port N, --local-port N, --heartbeat-ms N, --help, --version)";
        // The local port is valid here, which leaves the extra argument as the only thing to
        // complain about.
        QTest::newRow("extra argument")
            << QStringList{"--local-port", "0", "extra"}
            << "lv4420-panel: unexpected argument 'extra' (allowed: options only, see --help)";
        QTest::newRow("bad address")
            << QStringList{"--broadcast-address", "1.2.3"}
            << "lv4420-panel: --broadcast-address: '1.2.3' is not an IPv4 address (allowed: "
               "a.b.c.d with numbers 0-255)";
        QTest::newRow("bad port") << QStringList{"--device-port", "0"}
                                  << "lv4420-panel: --device-port: '0' is out of range "
                                     "(allowed: 1-65535)";
    }

    void badCommandLineWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess panel;
        panel.setProcessEnvironment(panelEnvironment());
        panel.start(QStringLiteral(LV_PANEL_EXE), arguments);
        QVERIFY(panel.waitForFinished(10000));
        // An exit code means something only after a normal exit. A program that went on to create
        // its GUI application without a display would abort and be caught here.
        QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel.exitCode(), 2);
        // The whole of stderr is compared, so a second line or a stray warning fails the test too.
        QCOMPARE(QString::fromLocal8Bit(panel.readAllStandardError()), message + '\n');
        QCOMPARE(panel.readAllStandardOutput(), QByteArray());
    }

    // A command port that another program holds: the window and stderr say so,
    // naming the port; with a free port nothing is said.
    void commandPortTaken()
    {
        // The system picks the port, and the socket stays open until the function ends, so both
        // the panel below and the separate program find it taken.
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
        const quint16 port = holder.localPort();

        storeLanguage(QStringLiteral("EN"));
        LinkEndpoints endpoints = loopbackEndpoints();
        endpoints.localPort = port;
        {
            const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);
            // A child widget counts as visible only while its window is shown, so the isVisible()
            // check on the notice depends on this.
            panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
            QVERIFY(panel->commandPortProblem().contains(QStringLiteral("port %1").arg(port)));
            auto *notice = panel->findChild<QLabel *>(QStringLiteral("label_command_port"));
            QVERIFY(notice);
            QVERIFY(notice->isVisible());
            QVERIFY2(notice->text().startsWith(
                         QStringLiteral("Local UDP port %1 cannot be opened: ").arg(port)),
                     qPrintable(notice->text()));
            // The notice follows the language.
            auto *language = panel->findChild<QComboBox *>(QStringLiteral("comboBox_language"));
            language->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the
            // user, so the test emits it by hand.
            emit language->activated(1);
            // (the language change reaches widgets as a posted event)
            QTRY_VERIFY2(
                notice->text().startsWith(QStringLiteral("无法打开本地 UDP 端口 %1：").arg(port)),
                qPrintable(notice->text()));
        }
        {
            const std::unique_ptr<LVX_Widget> panel = startControlPanel(loopbackEndpoints());
            QCOMPARE(panel->commandPortProblem(), QString());
            // Without a problem the label does not exist at all; it is not merely hidden.
            QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("label_command_port")));
        }

        // The program prints one line on stderr at start.
        QProcess program;
        // These arguments are valid, so the program goes on to build its window and needs a
        // platform; offscreen provides one without a display.
        program.setProcessEnvironment(panelEnvironment(QStringLiteral("offscreen")));
        program.start(QStringLiteral(LV_PANEL_EXE),
                      {"--broadcast-address", "127.0.0.1", "--local-port", QString::number(port)});
        QVERIFY(program.waitForStarted(5000));
        QByteArray err;
        // Output may arrive in pieces, so each retry appends what is new and searches everything
        // collected so far.
        const auto announced = [&] {
            err += program.readAllStandardError();
            return err.contains("lv4420-panel: cannot open local UDP port");
        };
        QTRY_VERIFY_WITH_TIMEOUT(announced(), 10000);
        // The program keeps running after its message, so the test ends it and does not look at
        // the exit status.
        program.kill();
        QVERIFY(program.waitForFinished(5000));
        const QList<QByteArray> lines = err.split('\n');
        QByteArray line;
        // The platform or libraries may write to stderr as well, so only a line with the program's
        // own prefix is kept, the last one if there are several.
        for (const QByteArray &l : lines) {
            if (l.startsWith("lv4420-panel: "))
                line = l;
        }
        QVERIFY2(line.startsWith(QStringLiteral("lv4420-panel: cannot open local UDP port %1 for "
                                                "commands and status replies: ")
                                     .arg(port)
                                     .toUtf8()),
                 line.constData());
    }

    // One font from the first paint on, in both windows: a state change (serial
    // controls enabled, lock shown, language switched) changes no size, and
    // the font shows Latin and Chinese letters.
    void oneFontThroughout()
    {
        // Earlier tests in this process have already let start-up replace the application font.
        QApplication::setFont(systemFont); // as a fresh program starts
        storeLanguage(QStringLiteral("EN"));
        const std::unique_ptr<LVX_Widget> panel = startControlPanel(loopbackEndpoints());
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        panel->findChild<QPushButton *>(QStringLiteral("btn_settings"))->click();
        QWidget *settings = settingsWindow();
        QVERIFY(settings);
        QVERIFY(QTest::qWaitForWindowExposed(settings));

        const char *const panelNames[] = {"btn_scan",       "btn_settings",  "btn_lock",
                                          "label_language", "label_version", "btn_layout"};
        const char *const settingsNames[] = {"label",       "labCOM",   "labBaudRate",
                                             "btn_connect", "label_ip", "label_network",
                                             "btn_apply"};
        // Each entry pairs a name with a size, as in "btn_scan 8", so a mismatch shows which
        // widget changed. A font set in pixels has a point size of -1 and would show up as well.
        const auto sizes = [&] {
            QStringList out;
            for (const char *name : panelNames)
                out << QStringLiteral("%1 %2")
                           .arg(QLatin1String(name))
                           .arg(panel->findChild<QWidget *>(QLatin1String(name))
                                    ->font()
                                    .pointSizeF());
            for (const char *name : settingsNames)
                out << QStringLiteral("%1 %2")
                           .arg(QLatin1String(name))
                           .arg(settings->findChild<QWidget *>(QLatin1String(name))
                                    ->font()
                                    .pointSizeF());
            return out;
        };
        // A size of 8.0 is formatted as "8", while 8.5 would give "8.5", so fractional drift is
        // caught too.
        QStringList expected;
        for (const char *name : panelNames)
            expected << QStringLiteral("%1 8").arg(QLatin1String(name));
        for (const char *name : settingsNames)
            expected << QStringLiteral("%1 8").arg(QLatin1String(name));
        QCOMPARE(sizes(), expected);

        // Serial Port chosen: its labels turn green.
        auto *mode = settings->findChild<QComboBox *>(QStringLiteral("comboBox_connection_mode"));
        // A key press takes the same path as a user's choice and emits activated() by itself,
        // moving the selection from index 0 to 1.
        QTest::keyClick(mode, Qt::Key_Down);
        QCOMPARE(mode->currentIndex(), 1);
        QCOMPARE(sizes(), expected);
        panel->showLockState(true);
        panel->showLockState(false);
        QCOMPARE(sizes(), expected);
        auto *language = panel->findChild<QComboBox *>(QStringLiteral("comboBox_language"));
        language->setCurrentIndex(1);
        emit language->activated(1);
        QCOMPARE(sizes(), expected);

        // Both languages in one legible face where the design's font is missing.
        const QFontInfo shown(panel->findChild<QWidget *>(QStringLiteral("btn_scan"))->font());
        const QList<QFontDatabase::WritingSystem> scripts =
            QFontDatabase().writingSystems(shown.family());
        // The skip comes after all the size checks, so those run on every machine; only the checks
        // on letters and the resolved face depend on the installed font.
        if (!QFontDatabase().families().contains(QStringLiteral("WenQuanYi Zen Hei")))
            QSKIP("no font with Chinese letters installed (fonts-wqy-zenhei)");
        QVERIFY2(scripts.contains(QFontDatabase::SimplifiedChinese), qPrintable(shown.family()));
        QVERIFY2(scripts.contains(QFontDatabase::Latin), qPrintable(shown.family()));
        // Both windows must resolve to the same installed face, not merely request the same
        // family.
        QCOMPARE(
            QFontInfo(settings->findChild<QWidget *>(QStringLiteral("labCOM"))->font()).family(),
            shown.family());
    }

private:
    // Set once in initTestCase() and only read afterwards.
    QFont systemFont;
};

// QTEST_MAIN creates the QApplication that the widgets and the font calls need before any slot
// runs.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
