#include "app/startup.h"

#include "panel/appcontext.h"
#include "panel/lvx_widget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QSettings>
#include <QTranslator>

namespace
{

const char *const BroadcastOption = "broadcast-address";
const char *const DevicePortOption = "device-port";
const char *const LocalPortOption = "local-port";

bool portFromOption(const QCommandLineParser &parser, const char *name, bool zeroAllowed,
                    quint16 &port, QString &error)
{
    const QString option = QLatin1String(name);
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    if (!ok || value > 65535 || (value == 0 && !zeroAllowed)) {
        error = QStringLiteral("--%1: not a port number: %2").arg(option, parser.value(option));
        return false;
    }
    port = quint16(value);
    return true;
}

} // namespace

void addPanelOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Control panel of the LV4420 multiviewer and matrix switcher."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QLatin1String(BroadcastOption),
                      QStringLiteral("Where the device search is sent (default "
                                     "255.255.255.255). A device's own address reaches it "
                                     "across subnets."),
                      QStringLiteral("ADDR")});
    parser.addOption({QLatin1String(DevicePortOption),
                      QStringLiteral("UDP port of the device (default 7000)."),
                      QStringLiteral("N")});
    parser.addOption({QLatin1String(LocalPortOption),
                      QStringLiteral("Local UDP port for commands and status replies "
                                     "(default 7000; 0 lets the system choose)."),
                      QStringLiteral("N")});
}

bool endpointsFromOptions(const QCommandLineParser &parser, LinkEndpoints &endpoints,
                          QString &error)
{
    const QString broadcast = QLatin1String(BroadcastOption);
    if (parser.isSet(broadcast)) {
        const QHostAddress address(parser.value(broadcast));
        if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
            error = QStringLiteral("--%1: not an IPv4 address: %2")
                        .arg(broadcast, parser.value(broadcast));
            return false;
        }
        endpoints.broadcastAddress = address;
    }
    return portFromOption(parser, DevicePortOption, false, endpoints.devicePort, error) &&
           portFromOption(parser, LocalPortOption, true, endpoints.localPort, error);
}

std::unique_ptr<LVX_Widget> startControlPanel(const LinkEndpoints &endpoints)
{
    QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
    QCoreApplication::setApplicationName(QStringLiteral("translator"));

    const QString language =
        QSettings().value(QStringLiteral("Language"), QStringLiteral("CN")).toString();

    // Only the exact "EN" chooses English; anything else is Chinese.
    QTranslator &translator = lvTranslator();
    QCoreApplication::removeTranslator(&translator);
    if (translator.load(QLatin1String(language == QLatin1String("EN") ? lvEnglishCatalogue
                                                                      : lvChineseCatalogue)))
        QCoreApplication::installTranslator(&translator);

    auto panel = std::make_unique<LVX_Widget>(nullptr, endpoints);

    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);

    panel->selectLanguageItem(language);
    return panel;
}
