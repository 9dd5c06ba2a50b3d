#pragma once

#include "link/endpoints.h"

#include <QString>
#include <QStringList>
#include <memory>

class LVX_Widget;
class QCommandLineParser;

// Adds the panel's command-line options (link endpoints, help, version).
void addPanelOptions(QCommandLineParser &parser);

// Reads the link endpoints from a parser that has processed the command line.
// Returns false with a message in `error` for an unusable value.
bool endpointsFromOptions(const QCommandLineParser &parser, LinkEndpoints &endpoints,
                          QString &error);

// Start-up after the application object exists: names the organisation and
// application (which locate the settings store), reads the stored language,
// installs the matching translation, builds the control panel, sets the
// application font and the language selector. The caller shows the window.
std::unique_ptr<LVX_Widget> startControlPanel(const LinkEndpoints &endpoints);
