#include "app/startup.h"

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

bool portFromOption(const QCommandLineParser &parser, const char *name, bool zeroAllowed,
                    quint16 &port, QString &error)
{
    const QString option = QLatin1String(name);
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Decimal digits only: toUInt alone would also take a sign or blanks.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!ok || !digitsOnly || value > 65535 || (value == 0 && !zeroAllowed)) {
        error = QStringLiteral("--%1: '%2' is not a port (allowed: %3-65535)")
                    .arg(option, text, zeroAllowed ? QStringLiteral("0") : QStringLiteral("1"));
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
    return portFromOption(parser, DevicePortOption, false, endpoints.devicePort, error) &&
           portFromOption(parser, LocalPortOption, true, endpoints.localPort, error);
}

PanelCommand readPanelOptions(QCommandLineParser &parser, const QStringList &arguments,
                              LinkEndpoints &endpoints, QString &error)
{
    addPanelOptions(parser);
    if (!parser.parse(arguments)) {
        error = parser.errorText() + QStringLiteral(" (allowed: --broadcast-address ADDR, "
                                                    "--device-port N, --local-port N, --help, "
                                                    "--version)");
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
    return endpointsFromOptions(parser, endpoints, error) ? PanelCommand::Run
                                                          : PanelCommand::Refused;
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
