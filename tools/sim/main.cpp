// lv4420-sim: a simulated LV4420 on UDP and, optionally, a pseudo-terminal.

#include "device/devicemodel.h"
#include "device/programoptions.h"
#include "link/ipv4.h"
#include "link/quitonsignal.h"
#include "tools/sim/simserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>

namespace
{

// Flushed line by line because stdout into a pipe is normally buffered in blocks: a program
// waiting for the "listening on" line would otherwise not see it while the simulator runs.
void printLine(FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Hands the code back so that main() can return it directly: 2 for a bad command line, 4 when the
// socket, the pseudo-terminal or the signal handling cannot be set up.
int fail(int code, const QString &message)
{
    printLine(stderr, QStringLiteral("lv4420-sim: ") + message);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lv4420-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated LV4420 multiviewer: answers discovery and read-all requests "
                       "and applies every command, over UDP and optionally a pseudo-terminal."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("IPv4 address to listen on (0.0.0.0)."),
                                        QStringLiteral("ADDR"), QStringLiteral("0.0.0.0"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("UDP port, 0 for any free one (7000)."),
                                        QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption nameOption(
        QStringLiteral("name"), QStringLiteral("Device name (\"QUAD SPLIT\")."),
        QStringLiteral("TEXT"), QString::fromLatin1(DeviceModel::DefaultName));
    const QCommandLineOption serialOption(
        QStringLiteral("serial"),
        QStringLiteral("Also serve a pseudo-terminal; prints its path as \"serial on PATH\"."));
    const QCommandLineOption logOption(
        QStringLiteral("log"), QStringLiteral("Print each frame received (hex) and what it did."));
    parser.addOptions({bindOption, portOption, nameOption, serialOption, logOption});

    // parse() only reports an error, where process() would print it and exit by itself; this way
    // errors keep the program's own prefix and exit code.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(2, parser.errorText());
    // addHelpOption() brings help-all along without returning an object for it, so it is looked up
    // by name. Help and version come before the value checks: "--help --port x" still prints the
    // help and returns 0.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        printLine(stdout, parser.helpText().trimmed());
        return 0;
    }
    if (parser.isSet(versionOption)) {
        printLine(stdout, QStringLiteral("lv4420-sim ") + QCoreApplication::applicationVersion());
        return 0;
    }
    // The parser accepts stray arguments without an error, so they have to be refused here.
    if (!parser.positionalArguments().isEmpty())
        return fail(2, QStringLiteral("unexpected argument '%1'")
                           .arg(parser.positionalArguments().constFirst()));

    // Read as dotted decimal only: "127.0.0.010" is 127.0.0.10, never octal,
    // and nothing else is taken for some other address.
    const QHostAddress address = lv::ipv4Address(parser.value(bindOption));
    if (address.isNull())
        return fail(2, QStringLiteral("--bind: '%1' is not an IPv4 address (allowed: %2)")
                           .arg(parser.value(bindOption), lv::ipv4Form()));
    int port = 0;
    QString error;
    // The cast to quint16 at listen() relies on this check, since a larger number would wrap round
    // to another port.
    if (!readNumberOption(NumberOption::ListenPort, QStringLiteral("--port"),
                          parser.value(portOption), port, error))
        return fail(2, error);
    const QString name = parser.value(nameOption);
    // size() counts UTF-16 units, so a character outside the basic plane counts twice: 17 emoji of
    // that sort make 34 and are refused.
    if (name.size() > 32)
        return fail(
            2,
            QStringLiteral("--name: '%1' is too long (allowed: at most 32 characters)").arg(name));

    // Declared before the server built on it: locals are destroyed in reverse order, so the state
    // outlives the server.
    DeviceModel state(name);
    SimServer server(state);
    // Set before listen(), so the first frame to arrive is logged too.
    if (parser.isSet(logOption))
        server.setLog([](const QString &line) { printLine(stdout, line); });

    if (!server.listen(address, quint16(port), &error))
        return fail(4, QStringLiteral("cannot listen on %1:%2: %3")
                           .arg(address.toString())
                           .arg(port)
                           .arg(error));
    // The port is asked of the server, not taken from the option: with --port 0 the system picks
    // one, and this line is where the user learns which.
    printLine(stdout,
              QStringLiteral("listening on %1:%2").arg(address.toString()).arg(server.port()));

    // Opened after the UDP socket, so "listening on" is printed before "serial on", and has
    // already been printed if the pseudo-terminal fails.
    if (parser.isSet(serialOption)) {
        QString path;
        if (!server.openSerial(&path, &error))
            return fail(4, QStringLiteral("cannot open a pseudo-terminal: %1").arg(error));
        printLine(stdout, QStringLiteral("serial on %1").arg(path));
    }

    // SIGINT and SIGTERM end the event loop; the server closes its sockets
    // and the pseudo-terminal on the way out.
    if (!lv::quitOnSignals(&app))
        return fail(4, QStringLiteral("cannot set up signal handling"));
    // A log reader that goes away must not end the device.
    ::signal(SIGPIPE, SIG_IGN);

    return app.exec();
}
