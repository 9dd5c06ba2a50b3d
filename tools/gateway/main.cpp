// lv4420-gateway: TSL UMD tally and labels, and an HTTP/JSON API, for one LV4420.

#include "link/quitonsignal.h"
#include "tools/gateway/gateway.h"
#include "tools/gateway/options.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <csignal>
#include <cstdio>

namespace
{

enum ExitCode { ExitDone = 0, ExitBadArguments = 2, ExitCannotOpen = 4 };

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
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nlv.frames.debug=false"));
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
    if (!lv::quitOnSignals(&app))
        return fail(ExitCannotOpen, QStringLiteral("cannot set up signal handling"));

    Gateway gateway(options);
    const QString error = gateway.start();
    if (!error.isEmpty())
        return fail(ExitCannotOpen, error);
    const int code = app.exec();
    gateway.stop();
    return code;
}
