#pragma once

#include "link/endpoints.h"

#include <QString>
#include <QStringList>
#include <memory>

class LVX_Widget;
class QCommandLineParser;

// Adds the panel's command-line options (link endpoints, help, version).
void addPanelOptions(QCommandLineParser &parser);

// What the command line asks for.
enum class PanelCommand {
    Run,      // start the panel with the endpoints read
    TextOnly, // print the help or the version and stop
    Refused,  // a bad option, value or argument: one line in `error`, exit 2
};

// Reads the command line (program name first) into `parser` and the link
// endpoints. Needs no application object, so that a bad command line is
// answered before the window system is opened.
// `heartbeatMs`, when given, receives --heartbeat-ms (-1 when not set: the
// medium's default).
PanelCommand readPanelOptions(QCommandLineParser &parser, const QStringList &arguments,
                              LinkEndpoints &endpoints, QString &error, int *heartbeatMs = nullptr);

// Whether the command line names any link endpoint; then the device
// remembered from an earlier run is not contacted.
bool endpointOptionGiven(const QCommandLineParser &parser);

// Reads the link endpoints from a parser that has parsed the command line.
// Returns false with a one-line message in `error` for an unusable value.
bool endpointsFromOptions(const QCommandLineParser &parser, LinkEndpoints &endpoints,
                          QString &error);

// Makes the design's window font, "Microsoft YaHei" (or its Chinese name),
// fall back to an installed font that has both Latin and Chinese letters, so
// that both languages show in one face where that font is missing.
void substituteMissingPanelFont();

// Start-up after the application object exists: names the organisation and
// application (which locate the settings store), reads the stored language,
// installs the matching translation, sets the application font, builds the
// control panel and sets the language selector. The caller shows the window.
//
// The font is set before any widget exists: widgets take their font when
// they are built and again only when they are restyled, so a font set later
// would reach some of them only when their state changes.
std::unique_ptr<LVX_Widget> startControlPanel(const LinkEndpoints &endpoints);

// The panel's first contact with a device, once it is shown: the heartbeat
// at `heartbeatMs` (negative: the medium's default), then a read-all to the
// device remembered from an earlier run when `useRemembered` and one is
// stored, otherwise one search with the panel's endpoints.
void contactDeviceAtStart(LVX_Widget &panel, int heartbeatMs, bool useRemembered);
