#pragma once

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

struct GatewayOptions {
    // The device: over UDP at an address, or on a serial line.
    QHostAddress device;
    quint16 devicePort = 7000;
    QString serialPath;
    qint32 baud = 9600;
    quint16 localPort = 7000;
    bool localPortChosen = false; // else a free port is taken when 7000 is in use
    int heartbeatMs = -1;         // -1: the medium's default; 0: off

    ListenAddress http{QHostAddress(QHostAddress::LocalHost), 8420};
    QByteArray token; // empty: no token asked for (loopback only)

    std::optional<ListenAddress> tslUdp;
    std::optional<ListenAddress> tslTcp;
    TslMapper::Mode tslMap = TslMapper::Mode::Inputs;
    tsl::TallyField tslTally = tsl::TallyField::Text;

    bool isSerial() const { return !serialPath.isEmpty(); }
};

enum class OptionsOutcome {
    Run,
    TextOnly, // --help or --version: `text` is the output
    Refused,  // `text` is one line saying what is wrong and what is allowed
};

// Reads the command line (program name first). The token file is read here:
// a missing, unreadable or too short token refuses the start, and so does an
// HTTP address other than loopback without a token.
OptionsOutcome readGatewayOptions(const QStringList &arguments, GatewayOptions &options,
                                  QString &text);

// Whether `address` is in 127.0.0.0/8.
bool isLoopback(const QHostAddress &address);
