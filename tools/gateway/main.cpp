// lv4420-gateway: TSL UMD tally and labels, and an HTTP/JSON API, for one LV4420.

#include "tools/gateway/gateway.h"
#include "tools/gateway/options.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

enum ExitCode { ExitDone = 0, ExitBadArguments = 2, ExitCannotOpen = 4 };

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

int fail(int code, const QString &message)
{
    std::fprintf(stderr, "lv4420-gateway: %s\n", message.toLocal8Bit().constData());
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lv4420-gateway"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));
    // The protocol object writes a debug line per frame: not for a service's log.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // A client that goes away while it is written to must not end the gateway.
    ::signal(SIGPIPE, SIG_IGN);

    GatewayOptions options;
    QString text;
    switch (readGatewayOptions(QCoreApplication::arguments(), options, text)) {
    case OptionsOutcome::TextOnly:
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return ExitDone;
    case OptionsOutcome::Refused:
        return fail(ExitBadArguments, text);
    case OptionsOutcome::Run:
        break;
    }

    // SIGINT and SIGTERM end the event loop; the gateway then stops its
    // HTTP threads and closes its ports.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(ExitCannotOpen, QStringLiteral("cannot set up signal handling"));
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    Gateway gateway(options);
    const QString error = gateway.start();
    if (!error.isEmpty())
        return fail(ExitCannotOpen, error);
    const int code = app.exec();
    gateway.stop();
    return code;
}
