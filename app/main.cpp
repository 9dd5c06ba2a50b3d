// lv4420-panel: the control panel program.

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

namespace
{

// True when the command line only asks for help or the version: those are
// answered without a window system, so they work over a plain terminal too.
bool asksForTextOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *flag : {"-h", "--help", "--help-all", "-?", "-v", "--version"}) {
            if (std::strcmp(argv[i], flag) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication textApp(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(LV_VERSION));
        QCommandLineParser parser;
        addPanelOptions(parser);
        parser.process(textApp); // prints and exits
        return 0;
    }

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
