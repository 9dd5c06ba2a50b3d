// lv4420-panel: the control panel program.

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));

    // The options are read under the program's own name; start-up then
    // renames the application for the settings store.
    QCommandLineParser parser;
    addPanelOptions(parser);
    parser.process(app);
    LinkEndpoints endpoints;
    QString error;
    if (!endpointsFromOptions(parser, endpoints, error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(error));
        return 1;
    }

    lvInitResources();
    const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);
    panel->show();
    return QApplication::exec();
}
