// lv4420-panel: the control panel program.

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>

namespace
{

void printError(const QString &message)
{
    std::fprintf(stderr, "lv4420-panel: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    // The command line is read and checked before anything opens the window
    // system, so that a bad option is named even where there is no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    LinkEndpoints endpoints;
    QString error;
    QCommandLineParser parser;
    int heartbeatMs = -1;
    switch (readPanelOptions(parser, arguments, endpoints, error, &heartbeatMs)) {
    case PanelCommand::Refused:
        printError(error);
        return 2;
    case PanelCommand::TextOnly: {
        // Help and version need no window system either.
        QCoreApplication textApp(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));
        parser.process(textApp); // prints and exits
        return 0;
    }
    case PanelCommand::Run:
        break;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));
    lvInitResources();
    const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);
    const QString portProblem = panel->commandPortProblem();
    if (!portProblem.isEmpty())
        printError(portProblem);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        panel->placeOnScreen(screen->availableGeometry());
    panel->show();
    // The device chosen last time is read at once, or the LAN searched; a
    // run with its own endpoints (a simulator, a test) never reaches the
    // device remembered from a studio run.
    contactDeviceAtStart(*panel, heartbeatMs, !endpointOptionGiven(parser));
    return QApplication::exec();
}
