// Start-up of the control panel: the stored language decides the translation
// and the language selector; the command line sets the link endpoints.

#include "app/startup.h"
#include "panel/appcontext.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTranslator>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvInitResources(); }

    void cleanup() { QCoreApplication::removeTranslator(&lvTranslator()); }

    void language_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("selectorIndex");

        QTest::newRow("first run") << QVariant() << true << 1;
        QTest::newRow("EN") << QVariant(QStringLiteral("EN")) << false << 0;
        QTest::newRow("CN") << QVariant(QStringLiteral("CN")) << true << 1;
        QTest::newRow("lower-case en") << QVariant(QStringLiteral("en")) << true << 0;
        QTest::newRow("other value") << QVariant(QStringLiteral("FR")) << true << 0;
    }

    void language()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, chinese);
        QFETCH(int, selectorIndex);

        // The settings store lives under the private XDG_CONFIG_HOME of the test.
        QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
        QCoreApplication::setApplicationName(QStringLiteral("translator"));
        {
            QSettings settings;
            if (stored.isValid())
                settings.setValue(QStringLiteral("Language"), stored);
            else
                settings.remove(QStringLiteral("Language"));
        }
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("tst_startup"));

        LinkEndpoints endpoints;
        endpoints.broadcastAddress = QHostAddress::LocalHost;
        endpoints.localPort = 0;
        const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);

        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("KTZ-Qt"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("translator"));
        QCOMPARE(panel->findChild<QComboBox *>("comboBox_language")->currentIndex(), selectorIndex);
        QCOMPARE(panel->findChild<QPushButton *>("btn_scan")->text(),
                 chinese ? QStringLiteral("搜索") : QStringLiteral("SCANNING"));
        QCOMPARE(panel->findChild<QLabel *>("label_version")->text(),
                 chinese ? QStringLiteral("版本:1.0.3.8       ")
                         : QStringLiteral("Version:1.0.3.8       "));
        QCOMPARE(QApplication::font().pointSize(), 8);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Microsoft YaHei"));
        // Start-up only reads the language.
        QCOMPARE(QSettings().value(QStringLiteral("Language")), stored);
        QVERIFY(!panel->isVisible());
    }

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
        QTest::newRow("unicast on another subnet") << QStringList{"--broadcast-address=10.20.30.40"}
                                                   << true << "10.20.30.40" << 7000 << 7000;
        QTest::newRow("system-chosen local port")
            << QStringList{"--local-port", "0"} << true << "255.255.255.255" << 7000 << 0;
        QTest::newRow("device port 0")
            << QStringList{"--device-port", "0"} << false << "" << 0 << 0;
        QTest::newRow("port too large")
            << QStringList{"--local-port", "65536"} << false << "" << 0 << 0;
        QTest::newRow("port not a number")
            << QStringList{"--device-port", "70a"} << false << "" << 0 << 0;
        QTest::newRow("host name")
            << QStringList{"--broadcast-address", "lv4420.local"} << false << "" << 0 << 0;
        QTest::newRow("IPv6") << QStringList{"--broadcast-address", "::1"} << false << "" << 0 << 0;
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);

        QCommandLineParser parser;
        addPanelOptions(parser);
        QVERIFY(parser.parse(QStringList{"lv4420-panel"} + arguments));
        LinkEndpoints endpoints;
        QString error;
        QCOMPARE(endpointsFromOptions(parser, endpoints, error), valid);
        if (!valid) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(QString, broadcast);
        QFETCH(int, devicePort);
        QFETCH(int, localPort);
        QCOMPARE(endpoints.broadcastAddress, QHostAddress(broadcast));
        QCOMPARE(int(endpoints.devicePort), devicePort);
        QCOMPARE(int(endpoints.localPort), localPort);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
