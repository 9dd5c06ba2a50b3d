#pragma once

#include "device/deviceconnection.h"
#include "tools/gateway/tsl.h"
#include "tools/gateway/tslmapper.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

struct ListenAddress {
    QHostAddress host;
    quint16 port = 0; // 0: any free port
};

// The device's line (LineOptions), then what the gateway serves.
struct GatewayOptions : LineOptions {
    ListenAddress http{QHostAddress(QHostAddress::LocalHost), 8420};
    QByteArray token; // empty: no token asked for (loopback only)
    // Prometheus metrics on a port of their own (GET /metrics).
    std::optional<ListenAddress> metrics;

    std::optional<ListenAddress> tslUdp;
    std::optional<ListenAddress> tslTcp;
    int tslTcpIdleS = 60; // a TSL TCP sender silent this long is closed; 0: never
    QString stateFile;    // where the TSL labels, tallies and windows' own colours are kept
    TslMapper::Mode tslMap = TslMapper::Mode::Inputs;
    tsl::TallyField tslTally = tsl::TallyField::Text;

    // The router protocol servers (off unless given; loopback unless a host is named).
    std::optional<ListenAddress> videohub;
    std::optional<ListenAddress> swp08;
    QString videohubModel = QStringLiteral("LV4420 Multiviewer");
    bool routerSwitcher = false; // --router-mode switcher: switcher mode before a route
    QString labelsFile;          // input labels as CSV
    bool labelsFollow = false;   // a window's UMD text follows its input's label
};

enum class OptionsOutcome {
    Run,
    TextOnly, // --help or --version: `text` is the output
    Refused,  // `text` is one line saying what is wrong and what is allowed
};

// Reads the command line (program name first), with the settings of a
// --config file before it (so that an option given on the command line
// wins). The token file is read here:
// a missing, unreadable or too short token refuses the start, and so does an
// HTTP address other than loopback without a token.
OptionsOutcome readGatewayOptions(const QStringList &arguments, GatewayOptions &options,
                                  QString &text);

// Whether `address` is in 127.0.0.0/8.
bool isLoopback(const QHostAddress &address);
