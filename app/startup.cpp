#include "app/startup.h"

#include "device/programoptions.h"
#include "link/ipv4.h"
#include "panel/appcontext.h"
#include "panel/lvx_widget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>
#include <QTranslator>

#include <algorithm>

namespace
{

const char *const BroadcastOption = "broadcast-address";
const char *const DevicePortOption = "device-port";
const char *const LocalPortOption = "local-port";
const char *const HeartbeatOption = "heartbeat-ms";

// Reads option `name` as one of the shared numbers; an unset option leaves
// `value` alone. Refused: one line naming the option, the text and what is
// allowed.
template <typename Number>
bool numberFromOption(const QCommandLineParser &parser, const char *name, NumberOption option,
                      Number &value, QString &error)
{
    const QString text = QLatin1String(name);
    if (!parser.isSet(text))
        return true;
    int number = 0;
    if (!readNumberOption(option, QStringLiteral("--") + text, parser.value(text), number, error))
        return false;
    value = Number(number);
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
    parser.addOption({QLatin1String(HeartbeatOption),
                      QStringLiteral("Read the chosen device every N milliseconds to show "
                                     "whether it answers (default 2000 on the LAN, 5000 on a "
                                     "serial line; 0 turns it off)."),
                      QStringLiteral("N")});
}

bool endpointOptionGiven(const QCommandLineParser &parser)
{
    for (const char *name : {BroadcastOption, DevicePortOption, LocalPortOption}) {
        if (parser.isSet(QLatin1String(name)))
            return true;
    }
    return false;
}

bool endpointsFromOptions(const QCommandLineParser &parser, LinkEndpoints &endpoints,
                          QString &error)
{
    const QString broadcast = QLatin1String(BroadcastOption);
    if (parser.isSet(broadcast)) {
        // Dotted decimal only: a leading zero is decimal, and nothing else is
        // ever turned into some other address.
        const QHostAddress address = lv::ipv4Address(parser.value(broadcast));
        if (address.isNull()) {
            error = QStringLiteral("--%1: '%2' is not an IPv4 address (allowed: %3)")
                        .arg(broadcast, parser.value(broadcast), lv::ipv4Form());
            return false;
        }
        endpoints.broadcastAddress = address;
    }
    return numberFromOption(parser, DevicePortOption, NumberOption::DevicePort,
                            endpoints.devicePort, error) &&
           numberFromOption(parser, LocalPortOption, NumberOption::LocalPort, endpoints.localPort,
                            error);
}

PanelCommand readPanelOptions(QCommandLineParser &parser, const QStringList &arguments,
                              LinkEndpoints &endpoints, QString &error, int *heartbeatMs)
{
    addPanelOptions(parser);
    if (!parser.parse(arguments)) {
        error = parser.errorText() + QStringLiteral(" (allowed: --broadcast-address ADDR, "
                                                    "--device-port N, --local-port N, "
                                                    "--heartbeat-ms N, --help, --version)");
        return PanelCommand::Refused;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version")))
        return PanelCommand::TextOnly;
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument '%1' (allowed: options only, see --help)")
                    .arg(parser.positionalArguments().constFirst());
        return PanelCommand::Refused;
    }
    if (!endpointsFromOptions(parser, endpoints, error))
        return PanelCommand::Refused;
    int interval = -1;
    if (!numberFromOption(parser, HeartbeatOption, NumberOption::HeartbeatMs, interval, error))
        return PanelCommand::Refused;
    if (heartbeatMs)
        *heartbeatMs = interval;
    return PanelCommand::Run;
}

void substituteMissingPanelFont()
{
    const QString designFamily = QStringLiteral("Microsoft YaHei");
    const QStringList families = QFontDatabase().families();
    if (families.contains(designFamily, Qt::CaseInsensitive))
        return;
    // Faces with Latin and Chinese letters, best first.
    const QStringList substitutes = {
        QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
        QStringLiteral("Droid Sans Fallback")};
    for (const QString &family : substitutes) {
        if (!families.contains(family, Qt::CaseInsensitive))
            continue;
        QFont::insertSubstitution(designFamily, family);
        QFont::insertSubstitution(QStringLiteral("微软雅黑"), family);
        return;
    }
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

    substituteMissingPanelFont();
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);

    auto panel = std::make_unique<LVX_Widget>(nullptr, endpoints);

    panel->selectLanguageItem(language);
    return panel;
}

void contactDeviceAtStart(LVX_Widget &panel, int heartbeatMs, bool useRemembered)
{
    panel.setHeartbeatInterval(heartbeatMs);
    if (useRemembered && panel.contactRememberedDevice())
        return;
    panel.scanAtStart();
}
