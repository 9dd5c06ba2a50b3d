/*
 * Turns the command line into a filled GatewayOptions, or into a text to print. The options are
 * declared and parsed once; if that names a config file, its settings are put in front of the
 * command line and everything is parsed again. Help and version end the run there. Otherwise the
 * values are checked one after another, and the first bad one throws an ArgumentError that is
 * caught at the end and becomes the refusal text. The check for a missing token comes last because
 * it needs the listen addresses already read.
 */
#include "tools/gateway/options.h"

#include "device/commands.h"
#include "device/programoptions.h"
#include "device/text.h"
#include "tools/gateway/configfile.h"
#include "tools/gateway/token.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace
{

// Throws rather than returns, so a check deep inside a helper ends the whole reading. Calls belong
// inside the try block of readGatewayOptions, which turns the error into its text.
[[noreturn]] void refuse(const QString &message)
{
    throw ArgumentError{message};
}

// "PORT" or "HOST:PORT" (HOST dotted decimal); `hostRequired` for --http.
ListenAddress listenAddress(const QString &name, const QString &text, const QHostAddress &host,
                            bool hostRequired)
{
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    if (colon < 0 && hostRequired)
        refuse(QStringLiteral("%1: '%2' is not HOST:PORT (allowed: an IPv4 address and a port "
                              "0-65535, such as 127.0.0.1:8420)")
                   .arg(name, escapedText(text)));
    ListenAddress a;
    a.host = colon < 0 ? host : QHostAddress(parseIpv4(name, text.left(colon)));
    // The cast keeps 16 bits, so the range has to be settled by readNumberOption before it.
    a.port = quint16(readNumberOption(NumberOption::ListenPort, name, text.mid(colon + 1)));
    return a;
}

// The position of a name in these arrays is its value: choice() casts the index to the enum. The
// order must therefore follow the enumerators of TslMapper::Mode and tsl::TallyField, not the
// order in the help text. Reordering either side alone would still compile and select the wrong
// setting.
const char *const mapNames[] = {"inputs", "windows"};
const char *const tallyNames[] = {"right", "text", "left"};
const char *const routerModeNames[] = {"follow", "switcher"};

// Finds `text` in `names` by an exact, case-sensitive comparison and returns its index as Enum, so
// "windows" in mapNames gives Enum(1). The names passed over are collected on the way; when
// nothing matches, that list is complete and goes into the refusal. N comes from the array itself,
// so a new name needs no count changed.
template <typename Enum, size_t N>
Enum choice(const QString &name, const QString &text, const char *const (&names)[N])
{
    QStringList allowed;
    for (size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i]))
            return Enum(i);
        allowed << QLatin1String(names[i]);
    }
    refuse(QStringLiteral("%1: '%2' is not allowed (allowed: %3)")
               .arg(name, escapedText(text), allowed.join(QStringLiteral(", "))));
}

} // namespace

bool isLoopback(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok && (v4 >> 24) == 127;
}

// `o` is filled while the checks run, so after Refused it may hold some of the new values and some
// defaults; use it only after Run. `text` is set for TextOnly and Refused and left untouched for
// Run.
OptionsOutcome readGatewayOptions(const QStringList &arguments, GatewayOptions &o, QString &text)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects an LV4420 to a studio: UMD labels and tally from TSL UMD (v3.1, v5.0 over UDP "
        "or TCP), and an HTTP/JSON API with a live event feed. One gateway serves one device."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("The device's IPv4 address (UDP)."),
                                    QStringLiteral("ADDR"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The device's UDP port (7000)."),
                                  QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("The device's serial line instead of UDP."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Serial baud rate (9600)."), QStringLiteral("N"),
                                  QStringLiteral("9600"));
    const QCommandLineOption http(
        QStringLiteral("http"),
        QStringLiteral("Address and port of the HTTP API (127.0.0.1:8420; port 0: any free "
                       "port). Any address but loopback needs --token-file."),
        QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8420"));
    const QCommandLineOption tokenFile(
        QStringLiteral("token-file"),
        QStringLiteral("File whose first line is the token every HTTP request must present "
                       "(Authorization: Bearer TOKEN); at least 16 characters."),
        QStringLiteral("FILE"));
    const QCommandLineOption tslUdp(
        QStringLiteral("tsl-udp"),
        QStringLiteral("Receive TSL UMD v3.1 and v5.0 datagrams on this UDP port (all "
                       "addresses, or HOST:PORT)."),
        QStringLiteral("PORT"));
    const QCommandLineOption tslTcp(
        QStringLiteral("tsl-tcp"),
        QStringLiteral("Accept TSL UMD v5.0 streams on this TCP port (all addresses, or "
                       "HOST:PORT)."),
        QStringLiteral("PORT"));
    const QCommandLineOption tslTcpIdle(
        QStringLiteral("tsl-tcp-idle-s"),
        QStringLiteral("Close a TSL TCP sender silent for N seconds (60; 0: never)."),
        QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption stateFile(
        QStringLiteral("state-file"),
        QStringLiteral("Keep the TSL labels, tallies and the windows' own colours in FILE, so "
                       "that a restarted gateway still knows which colour is a tally."),
        QStringLiteral("FILE"));
    const QCommandLineOption tslMap(
        QStringLiteral("tsl-map"),
        QStringLiteral("What a TSL index names: inputs (the windows showing input N) or "
                       "windows (window N). Default: inputs."),
        QStringLiteral("inputs|windows"), QStringLiteral("inputs"));
    const QCommandLineOption tslTally(
        QStringLiteral("tsl-tally"),
        QStringLiteral("Which v5.0 tally colours the UMD background: text, left or right "
                       "(text)."),
        QStringLiteral("text|left|right"), QStringLiteral("text"));
    // No default value is given here, unlike for most numbers: the default depends on the line in
    // use. An unset option leaves o.heartbeatMs as it was, so that the choice can be made
    // elsewhere.
    const QCommandLineOption heartbeat(
        QStringLiteral("heartbeat-ms"),
        QStringLiteral("Read the device every N ms to follow its state and link (2000 on the "
                       "LAN, 5000 on a serial line; 0 turns it off)."),
        QStringLiteral("N"));
    const QCommandLineOption localPort(
        QStringLiteral("local-port"),
        QStringLiteral("Local UDP port the device answers to (7000, or a free port when 7000 "
                       "is in use; 0: any free port)."),
        QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption videohub(
        QStringLiteral("videohub"),
        QStringLiteral("Serve the Videohub Ethernet Protocol on this TCP port (9990 is usual; "
                       "loopback, or HOST:PORT)."),
        QStringLiteral("[HOST:]PORT"));
    const QCommandLineOption videohubModel(
        QStringLiteral("videohub-model"),
        QStringLiteral("The model name Videohub clients see (LV4420 Multiviewer)."),
        QStringLiteral("NAME"), QStringLiteral("LV4420 Multiviewer"));
    const QCommandLineOption swp08(
        QStringLiteral("swp08"),
        QStringLiteral("Serve SW-P-08 on this TCP port (loopback, or HOST:PORT)."),
        QStringLiteral("[HOST:]PORT"));
    const QCommandLineOption routerMode(
        QStringLiteral("router-mode"),
        QStringLiteral("What a router client's outputs are: follow (the working mode's windows "
                       "or switcher outputs) or switcher (switcher mode before a route)."),
        QStringLiteral("follow|switcher"), QStringLiteral("follow"));
    const QCommandLineOption labels(
        QStringLiteral("labels"),
        QStringLiteral("Input labels for the router clients from a CSV file (N,label per line)."),
        QStringLiteral("FILE"));
    const QCommandLineOption labelsFollow(
        QStringLiteral("labels-follow"),
        QStringLiteral("A window's UMD text is the label of the input routed to it."));
    const QCommandLineOption metrics(
        QStringLiteral("metrics"),
        QStringLiteral("Serve Prometheus metrics (GET /metrics) on this TCP port (loopback, or "
                       "HOST:PORT; any address but loopback needs --token-file)."),
        QStringLiteral("[HOST:]PORT"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("Read settings from FILE: one 'option = value' a line (the long options "
                       "without their dashes; a switch takes true or false; # comments). An "
                       "option on the command line wins."),
        QStringLiteral("FILE"));
    // The same list goes to the parser and to readConfigFile, so an option missing from it is
    // unknown in both places. A new option has to be added here as well as declared above.
    const QList<QCommandLineOption> options{
        device,     port,       serial, baud,         http,      tokenFile, tslUdp,   tslTcp,
        tslTcpIdle, stateFile,  tslMap, tslTally,     heartbeat, localPort, videohub, videohubModel,
        swp08,      routerMode, labels, labelsFollow, metrics,   config};
    parser.addOptions(options);

    // parse() reports an error by its return value, where process() would print it and exit the
    // program. The error may quote what the user typed, so it is escaped before it goes into the
    // text.
    if (!parser.parse(arguments)) {
        text =
            escapedText(parser.errorText()) + QStringLiteral(" (allowed: the options of --help)");
        return OptionsOutcome::Refused;
    }
    // The first parse serves to find --config. With --help or --version the file is not read, so a
    // broken or missing file cannot keep them from being answered.
    if (parser.isSet(config) && !parser.isSet(help) && !parser.isSet(version)) {
        // The file's settings come first: a later option wins.
        QStringList merged{arguments.value(0)};
        try {
            merged << readConfigFile(parser.value(config), options);
        } catch (const ArgumentError &e) {
            text = e.message;
            return OptionsOutcome::Refused;
        }
        merged << arguments.mid(1);
        // Parsing again replaces the results of the first pass, so everything below sees the
        // merged settings. An error here may stem from either source, hence the wording of the
        // message.
        if (!parser.parse(merged)) {
            text = QStringLiteral("%1 (in %2 or on the command line)")
                       .arg(escapedText(parser.errorText()), escapedText(parser.value(config)));
            return OptionsOutcome::Refused;
        }
    }
    // Placed before the checks on the values, so help is given even when --device and --serial are
    // both missing.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        text = parser.helpText();
        return OptionsOutcome::TextOnly;
    }
    if (parser.isSet(version)) {
        text = QStringLiteral("lv4420-gateway %1\n").arg(QStringLiteral(LV_VERSION));
        return OptionsOutcome::TextOnly;
    }

    try {
        if (!parser.positionalArguments().isEmpty())
            refuse(QStringLiteral("'%1': unexpected argument (allowed: options only)")
                       .arg(escapedText(parser.positionalArguments().constFirst())));
        // Equal means both set or neither set, and both are refused. This holds for the merged
        // settings: a serial line in the config file and --device on the command line do not
        // replace each other, they are two options set at once.
        if (parser.isSet(device) == parser.isSet(serial))
            refuse(QStringLiteral("--device: %1 (allowed: one of --device ADDR, --serial PATH)")
                       .arg(parser.isSet(device) ? QStringLiteral("not with --serial")
                                                 : QStringLiteral("missing")));
        if (parser.isSet(device)) {
            o.device = readDeviceAddress(QStringLiteral("--device"), parser.value(device));
            // isSet() is asked, not value(), because value() returns the default 9600 for an
            // option that was not given. The same goes for --port on a serial line below.
            if (parser.isSet(baud))
                refuse(QStringLiteral("--baud: only with --serial"));
        } else {
            o.serialPath = readSerialPath(QStringLiteral("--serial"), parser.value(serial));
            if (parser.isSet(port))
                refuse(QStringLiteral("--port: only with --device"));
        }
        // Read for either kind of line: the option that does not apply was refused above if given,
        // so its default is what gets parsed here.
        o.devicePort = quint16(readNumberOption(NumberOption::DevicePort, QStringLiteral("--port"),
                                                parser.value(port)));
        o.baud = readNumberOption(NumberOption::Baud, QStringLiteral("--baud"), parser.value(baud));
        o.localPort = quint16(readNumberOption(
            NumberOption::LocalPort, QStringLiteral("--local-port"), parser.value(localPort)));
        // The value alone cannot tell a typed 7000 from the default 7000. The flag keeps that
        // difference, since the help promises a free port instead of a busy 7000 for the default.
        o.localPortChosen = parser.isSet(localPort);
        if (parser.isSet(heartbeat))
            o.heartbeatMs =
                readNumberOption(NumberOption::HeartbeatMs, QStringLiteral("--heartbeat-ms"),
                                 parser.value(heartbeat));

        // The host is required here, so the empty QHostAddress is a filler that listenAddress does
        // not reach: a text without a colon is refused first.
        o.http = listenAddress(QStringLiteral("--http"), parser.value(http), QHostAddress(), true);
        // A bare port for TSL means all IPv4 addresses, since the senders are other machines. The
        // optional stays empty when the option is not given, which is how a listener is left off.
        const QHostAddress any(QHostAddress::AnyIPv4);
        if (parser.isSet(tslUdp))
            o.tslUdp = listenAddress(QStringLiteral("--tsl-udp"), parser.value(tslUdp), any, false);
        if (parser.isSet(tslTcp))
            o.tslTcp = listenAddress(QStringLiteral("--tsl-tcp"), parser.value(tslTcp), any, false);
        const QHostAddress loopback(QHostAddress::LocalHost);
        if (parser.isSet(videohub))
            o.videohub = listenAddress(QStringLiteral("--videohub"), parser.value(videohub),
                                       loopback, false);
        if (parser.isSet(swp08))
            o.swp08 =
                listenAddress(QStringLiteral("--swp08"), parser.value(swp08), loopback, false);
        // Trimmed before the check, so a name made of blanks counts as empty and is refused. The
        // message quotes the text as it was given, blanks included.
        o.videohubModel = parser.value(videohubModel).trimmed();
        if (o.videohubModel.isEmpty() || !textFault(o.videohubModel).isEmpty())
            refuse(QStringLiteral("--videohub-model: '%1' is no name (allowed: printable text)")
                       .arg(escapedText(parser.value(videohubModel))));
        // Index 1 in routerModeNames is "switcher", so the comparison turns the choice into a
        // bool; "follow" is 0 and gives false.
        o.routerSwitcher = choice<int>(QStringLiteral("--router-mode"), parser.value(routerMode),
                                       routerModeNames) == 1;
        o.labelsFile = parser.value(labels);
        o.labelsFollow = parser.isSet(labelsFollow);
        o.stateFile = parser.value(stateFile);
        o.tslTcpIdleS =
            parseNumber(QStringLiteral("--tsl-tcp-idle-s"), parser.value(tslTcpIdle), 0, 86400);
        o.tslMap =
            choice<TslMapper::Mode>(QStringLiteral("--tsl-map"), parser.value(tslMap), mapNames);
        o.tslTally = choice<tsl::TallyField>(QStringLiteral("--tsl-tally"), parser.value(tslTally),
                                             tallyNames);

        if (parser.isSet(metrics))
            o.metrics =
                listenAddress(QStringLiteral("--metrics"), parser.value(metrics), loopback, false);
        if (parser.isSet(tokenFile)) {
            QString error;
            // An empty token is the sign of failure, with the reason in `error`. It must not get
            // past this point, because an empty o.token means that no token is asked for.
            o.token = readToken(parser.value(tokenFile), &error);
            if (o.token.isEmpty())
                refuse(QStringLiteral("--token-file: %1").arg(error));
        } else {
            // Without a token only loopback is served: anyone else could.
            const std::pair<const char *, std::optional<ListenAddress>> served[] = {
                {"--http", o.http}, {"--metrics", o.metrics}};
            for (const auto &[name, address] : served) {
                if (address && !isLoopback(address->host))
                    refuse(QStringLiteral("%1: %2 is reachable from other hosts, so every "
                                          "request needs a token: give --token-file FILE "
                                          "(allowed without it: a loopback address such as "
                                          "127.0.0.1)")
                               .arg(QLatin1String(name), address->host.toString()));
            }
        }
    } catch (const ArgumentError &e) {
        // Both refuse() and the reading helpers report by ArgumentError, so each refusal from the
        // checks above leaves through here with its message unchanged.
        text = e.message;
        return OptionsOutcome::Refused;
    }
    return OptionsOutcome::Run;
}
