#pragma once
// The gateway's health in the Prometheus text format: what it counts while it
// runs (GatewayMetrics, filled on the gateway's thread) and one routine that
// writes it out with the link and TSL figures of the moment. Every series
// carries the device's name as `device`, so a facility scraping many
// gateways can tell them apart.

#include "protocol/linkmonitor.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <array>

// A histogram with fixed upper bounds, in seconds.
struct Histogram {
    static constexpr std::array<double, 11> Bounds{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                   0.1,   0.25,   0.5,   1.0,  2.5};
    std::array<quint64, Bounds.size()> counts{}; // per bound, not cumulative
    quint64 count = 0;
    double sum = 0;

    void observe(double seconds);
};

struct GatewayMetrics {
    Histogram heartbeatAnswer;
    quint64 readAllsSent = 0;
    quint64 readAllsMissed = 0;
    QMap<QString, quint64> framesSent; // by command word
    quint64 sendFailures = 0;
    quint64 resends = 0;
    quint64 givenUp = 0;
    // HTTP answers by path (a known one, else "other") and status.
    QMap<QPair<QString, int>, quint64> httpRequests;

    void countHttp(const QByteArray &path, int status);
};

// What is read at the moment of the scrape.
struct MetricsNow {
    QString device; // the device's name; empty before its first answer
    QString version;
    double startTime = 0;      // seconds since 1970
    bool tslListening = false; // a TSL port is open
    LinkMonitor::State link = LinkMonitor::State::None;
    qint64 lastAnswerMs = 0; // since the last answer, or since the start before the first
    int wantedChanges = 0;
    quint64 tslUdpDatagrams = 0;
    quint64 tslTcpMessages = 0;
    quint64 tslMalformed = 0;
    int tslTcpSenders = 0;
    int eventFeedClients = 0;
    QMap<QString, int> routerClients; // by protocol, for the servers that run
};

QByteArray renderMetrics(const GatewayMetrics &m, const MetricsNow &now);
