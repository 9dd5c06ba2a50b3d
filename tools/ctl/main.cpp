// lv4420ctl: command-line controller of an LV4420 over UDP or a serial port.

#include "device/commands.h"
#include "device/programoptions.h"
#include "device/text.h"
#include "tools/ctl/controller.h"
#include "tools/ctl/output.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace
{

// Returns the exit code so that a caller can report and leave in one statement.
int badArgument(const QString &message)
{
    // The message is passed as an argument, not as the format, so a percent sign typed by the user
    // prints as it is.
    std::fprintf(stderr, "lv4420ctl: %s\n", message.toLocal8Bit().constData());
    return ExitBadArguments;
}

// The limits, pauses and exit codes here are plain text. They have to be kept in step by hand with
// the argument checks, the plan's loadingMs and the ExitCode enum.
QString helpTail()
{
    return commandsHelp() +
           QStringLiteral(
               "  STATE is on or off; WINDOW, INPUT and OUTPUT are 1-16; PRESET is 1 or 2.\n") +
           QStringLiteral("  KIND: %1.\n  COLOR: 0-15 or %2.\n")
               .arg(colorKindNames(), colorNameList()) +
           QStringLiteral(
               "  PAIR counts from 0: 0 = channels 1 and 2, 7 = channels 15 and 16.\n"
               "  Put -- before a text that starts with '-'.\n"
               "\n"
               "Read-back (unless --no-verify):\n"
               "  after a setting the state is read and compared; ip static and ip dhcp\n"
               "  are not read back (the device moves); after save-preset, and 2 s after\n"
               "  load-preset or 3 s after load-default, the device must answer.\n"
               "\n"
               "Exit codes:\n"
               "  0 done, 1 no answer in time, 2 bad arguments,\n"
               "  3 the device reports something else than asked, 4 transport error,\n"
               "  5 the output (stdout, the snapshot file) could not be written.\n");
}

// An IPv4 address option: dotted decimal, never a fallback.
QHostAddress addressOption(const QString &name, const QString &text)
{
    return QHostAddress(parseIpv4(name, text));
}

// The exit code once the results are out: output that could not be written
// turns success into failure.
int finish(int code)
{
    // Flushed first, so that a write error that shows up only now is still seen by the check
    // below.
    flushOutput();
    const QString failure = outputFailure();
    if (failure.isEmpty())
        return code;
    std::fprintf(stderr, "lv4420ctl: cannot write the output: %s\n",
                 failure.toLocal8Bit().constData());
    // An earlier failure keeps its own code: with unwritable output 0 becomes 5, but a mismatch
    // stays 3.
    return code == ExitDone ? ExitOutput : code;
}

// Declared ahead because main() stands before the definition. Both unnamed namespace blocks are
// one and the same within this file.
int run(int argc, char *argv[]);

} // namespace

int main(int argc, char *argv[])
{
    // Comes before anything else, so no output or file is opened ahead of it.
    guardStandardStreams();
    // Every way out of run(), help and bad arguments included, passes through finish(). By then
    // the application and controller objects, local to run(), are gone.
    return finish(run(argc, argv));
}

namespace
{

// Works in stages: decode the arguments, parse them, answer help or version, fill CtlOptions, plan
// the command, then hand both to a Controller. Whatever is refused before that last stage returns
// ExitBadArguments with no transport opened.
int run(int argc, char *argv[])
{
    // Must exist before the controller, whose transport and event loops need it, and outlive it;
    // as the earlier local it is destroyed later.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lv4420ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Controls an LV4420 multiviewer over UDP or a serial port."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("Device IPv4 address (UDP)."),
                                          QStringLiteral("ADDR"));
    // The defaults are strings because parser.value() returns them when the option is absent, so
    // given and default values take the same path. Whether the user gave an option can only be
    // told with isSet().
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Device UDP port (7000)."),
                                        QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption localPortOption(
        QStringLiteral("local-port"),
        QStringLiteral("Local UDP port, 0 = any free port (7000, or a free port when 7000 is "
                       "in use)."),
        QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
                                          QStringLiteral("Serial device instead of UDP."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
                                        QStringLiteral("Serial baud rate (9600)."),
                                        QStringLiteral("N"), QStringLiteral("9600"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Time to wait for an answer (2000)."),
                                           QStringLiteral("MS"), QStringLiteral("2000"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
                                          QStringLiteral("Print the frames in hex; send nothing."));
    // Changes nothing by itself, as reading back is the default; it lets a script say so, and it
    // clashes with --no-verify.
    const QCommandLineOption verifyOption(
        QStringLiteral("verify"),
        QStringLiteral("After a setting, read the state back; exit 3 if it differs, 1 if "
                       "nothing answers (the default)."));
    const QCommandLineOption noVerifyOption(
        QStringLiteral("no-verify"), QStringLiteral("Send a setting and exit; read nothing back."));
    const QCommandLineOption broadcastOption(
        QStringLiteral("broadcast"),
        QStringLiteral("scan: address the request goes to (255.255.255.255)."),
        QStringLiteral("ADDR"), QStringLiteral("255.255.255.255"));
    const QCommandLineOption waitOption(QStringLiteral("wait"),
                                        QStringLiteral("scan: time to collect answers (1000)."),
                                        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral("scan: one JSON object a device (name, address and port, or serial "
                       "path and baud)."));
    parser.addOptions({deviceOption, portOption, localPortOption, serialOption, baudOption,
                       timeoutOption, dryRunOption, verifyOption, noVerifyOption, broadcastOption,
                       waitOption, jsonOption});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("What to do; see the list below."),
                                 QStringLiteral("COMMAND [ARGS...]"));

    // Arguments are read as UTF-8; bytes that are not would be sent as
    // replacement characters.
    QStringList arguments;
    // Starts at 0 because parse() expects the program name first. In the error message, argument 1
    // is thus the first one the user typed.
    for (int i = 0; i < argc; ++i) {
        QString text;
        if (!decodeArgument(argv[i], &text))
            return badArgument(QStringLiteral("argument %1: '%2' is not UTF-8 text (allowed: "
                                              "text in UTF-8)")
                                   .arg(i)
                                   .arg(escapedText(text)));
        arguments << text;
    }
    // parse() only reports errors, whereas process() would end the program itself and bypass this
    // tool's exit codes and finish().
    if (!parser.parse(arguments))
        return badArgument(escapedText(parser.errorText()) +
                           QStringLiteral(" (allowed: the options of --help; put -- before "
                                          "arguments that start with '-')"));
    // Answered before any value is checked, so --help with a bad --port value still prints the
    // help; an unknown option has already failed above. addHelpOption() also registers help-all in
    // newer Qt 5 releases and in Qt 6.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        writeOutput((parser.helpText() + QLatin1Char('\n') + helpTail()).toLocal8Bit());
        return ExitDone;
    }
    if (parser.isSet(versionOption)) {
        writeOutput(QStringLiteral("lv4420ctl %1\n").arg(QStringLiteral(LV_VERSION)).toLocal8Bit());
        return ExitDone;
    }

    CtlOptions options;
    Plan plan;
    // The checks inside report by throwing ArgumentError, and the first one thrown decides the
    // message. The order below is therefore the order in which mistakes are reported.
    try {
        // The cast keeps 16 bits, so 70000 would become 4464; the range has to be enforced by
        // readNumberOption().
        options.port = quint16(readNumberOption(NumberOption::DevicePort, QStringLiteral("--port"),
                                                parser.value(portOption)));
        options.localPort =
            quint16(readNumberOption(NumberOption::LocalPort, QStringLiteral("--local-port"),
                                     parser.value(localPortOption)));
        // When false, Controller::run() lets the transport take another free port if 7000 is in
        // use; a port the user asked for is not replaced.
        options.localPortChosen = parser.isSet(localPortOption);
        options.baud = readNumberOption(NumberOption::Baud, QStringLiteral("--baud"),
                                        parser.value(baudOption));
        // From 1 ms to ten minutes. readStatus() splits this over three attempts: 2000 gives waits
        // of 666, 666 and 668 ms.
        options.timeoutMs =
            parseNumber(QStringLiteral("--timeout"), parser.value(timeoutOption), 1, 600000);
        options.waitMs = parseNumber(QStringLiteral("--wait"), parser.value(waitOption), 1, 600000);
        options.broadcast =
            addressOption(QStringLiteral("--broadcast"), parser.value(broadcastOption));
        options.dryRun = parser.isSet(dryRunOption);
        // Refused in either order, instead of letting the last one win.
        if (parser.isSet(verifyOption) && parser.isSet(noVerifyOption))
            throw ArgumentError{QStringLiteral("--no-verify: not with --verify (allowed: one of "
                                               "--verify, --no-verify)")};
        options.verify = !parser.isSet(noVerifyOption);
        // A non-empty path is what makes the controller use the serial port instead of UDP.
        if (parser.isSet(serialOption))
            options.serialPath =
                readSerialPath(QStringLiteral("--serial"), parser.value(serialOption));
        if (parser.isSet(deviceOption)) {
            // Commands go to one device; an address for many (or for none) would
            // reach every device on the LAN or get no answer to read back.
            options.device =
                readDeviceAddress(QStringLiteral("--device"), parser.value(deviceOption));
            if (parser.isSet(serialOption))
                throw ArgumentError{QStringLiteral("--device: not with --serial (allowed: one of "
                                                   "--device ADDR, --serial PATH)")};
        }

        // Planned after the option values are read, so a bad option is reported before a bad
        // command.
        plan = planCommand(parser.positionalArguments());

        const bool scan = plan.kind == Plan::Kind::Scan;
        for (const QCommandLineOption *scanOnly : {&broadcastOption, &waitOption, &jsonOption}) {
            // isSet() is false for a default, so the preset broadcast address and wait time do not
            // trip this. The user is told of an option that would have no effect.
            if (!scan && parser.isSet(*scanOnly))
                throw ArgumentError{
                    QStringLiteral("--%1: only for scan").arg(scanOnly->names().constFirst())};
        }
        options.json = parser.isSet(jsonOption);
        // Three cases need no address: a scan goes to the broadcast address, a dry run sends
        // nothing, and a serial line has a single far end.
        if (!scan && !options.dryRun && options.serialPath.isEmpty() && !parser.isSet(deviceOption))
            throw ArgumentError{QStringLiteral("--device: missing (allowed: --device ADDR for "
                                               "UDP, or --serial PATH)")};
    } catch (const ArgumentError &e) {
        return badArgument(e.message);
    }

    // The controller keeps its own copies of the options and the plan.
    Controller controller(options, plan);
    // There is no app.exec(): the controller runs short event loops of its own while it waits, and
    // returns the exit code when done.
    return controller.run();
}

} // namespace
