#pragma once
// lv4420-gateway's parts joined: the device link, the TSL listener and its
// mapper to UMD labels and tally colours, the HTTP API with the state it
// publishes, and the router protocol servers with the router state they share.

#include "device/deviceconnection.h"
#include "tools/gateway/apistate.h"
#include "tools/gateway/commandinbox.h"
#include "tools/gateway/metrics.h"
#include "tools/gateway/options.h"
#include "tools/gateway/tsllistener.h"
#include "tools/gateway/tslmapper.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

class HttpApi;
class MetricsServer;
class RouterApi;
class RouterState;
class Swp08Server;
class VideohubServer;

class Gateway : public QObject
{
    Q_OBJECT

public:
    explicit Gateway(const GatewayOptions &options, QObject *parent = nullptr);
    ~Gateway() override;

    // Opens the device line, the TSL ports and the HTTP API, printing one
    // line for each on stdout; an empty string on success, else what went
    // wrong (nothing is left open then).
    QString start();
    // Stops the HTTP API (its threads end) and the event feeds.
    void stop();

private:
    void showStatus(const std::optional<StatusPayload> &old, const StatusPayload &status);
    void publishStatus();
    void giveUp(const QString &attribute, const QString &reason);
    void applyReply(const StatusPayload &status);
    void showLink(LinkMonitor::State state);
    void runCommand(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
                    std::shared_ptr<CommandTicket> ticket);
    void settleCommands();
    void expireCommands();
    void takeDisplay(const tsl::DisplayMessage &message);
    void send(const QByteArray &frame);
    void note(const QString &line);
    void loadState();
    void saveState();
    // The input labels and output names kept: into the status document, the state file.
    void namesChanged();
    void publishNames();
    void fault(const QString &reason);
    QString startRouter();
    QByteArray metricsPage();

    GatewayOptions m_options;
    ApiState m_state;
    DeviceConnection m_device;
    TslMapper m_mapper;
    TslListener m_tsl;
    CommandInbox m_inbox;
    std::unique_ptr<HttpApi> m_http;
    std::unique_ptr<MetricsServer> m_metricsServer;
    GatewayMetrics m_metrics;
    double m_startTime = double(QDateTime::currentSecsSinceEpoch());
    QElapsedTimer m_started;
    std::unique_ptr<RouterState> m_router;
    std::unique_ptr<RouterApi> m_routerApi;
    std::unique_ptr<VideohubServer> m_videohub;
    std::unique_ptr<Swp08Server> m_swp08;
    // API commands waiting for a reply that shows them.
    struct PendingCommand {
        QVector<QByteArray> frames;
        quint64 batch = 0; // the device connection follows the frames as they leave
        std::optional<bool> switcherMode;
        std::shared_ptr<CommandTicket> ticket;
        QElapsedTimer since;
        int deadlineMs = 0;
    };
    QList<PendingCommand> m_pendingCommands;
    void finishCommand(const PendingCommand &p, int status, const QJsonObject &body);
    QTimer m_commandDeadlines;
    QJsonObject m_savedState;
    bool m_statusQueued = false;
    QString m_lastFault;
    QElapsedTimer m_sinceFault;
};
