#include "tools/gateway/gateway.h"

#include "device/readback.h"
#include "device/statusjson.h"
#include "link/frame.h"
#include "protocol/commandtable.h"
#include "protocol/frames.h"
#include "protocol/tables.h"
#include "tools/gateway/httpapi.h"
#include "tools/gateway/logline.h"
#include "tools/gateway/metricsserver.h"
#include "tools/gateway/routerapi.h"
#include "tools/gateway/routerstate.h"
#include "tools/gateway/swp08server.h"
#include "tools/gateway/videohubserver.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>

namespace
{

// The same fault is told again after this long at the most often.
constexpr qint64 FaultRepeatMs = 60000;
// How long a command may take to show in a reply: a few heartbeats' worth
// on the LAN, more on a serial line (a reply alone takes ~0.8 s at 9600
// baud); a preset load adds its loading time.
constexpr int LanCommandDeadlineMs = 1500;
constexpr int SerialCommandDeadlineMs = 4000;
constexpr int CommandCheckMs = 100;

// What each frame asks of the device, as the device model tells it ("layout 92").
QJsonArray askedChanges(const QVector<QByteArray> &frames)
{
    QJsonArray what;
    for (const QByteArray &frame : frames) {
        DeviceModel scratch;
        what.append(scratch.apply(frame).what);
    }
    return what;
}

QString listenText(const ListenAddress &address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.host.toString()).arg(port);
}

} // namespace

Gateway::Gateway(const GatewayOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_device(options),
      m_mapper(
          options.tslMap,
          [this](int window, const QString &text) {
              send(lv::frames::umdText(m_device.target(), window, text));
          },
          [this](int window, TslMapper::Attribute attribute, int colour) {
              send(attribute == TslMapper::Attribute::TextColour
                       ? lv::frames::umdTextColor(m_device.target(), window, colour)
                       : lv::frames::umdBackgroundColor(m_device.target(), window, colour));
          }),
      m_tsl(options.tslTally, m_state.tslCounters(),
            [this](const tsl::DisplayMessage &m) { takeDisplay(m); })
{
    m_started.start();
    connect(&m_device, &DeviceConnection::replied, this, &Gateway::applyReply);
    connect(&m_device, &DeviceConnection::changed, this, &Gateway::showStatus);
    connect(&m_device, &DeviceConnection::linkChanged, this, &Gateway::showLink);
    connect(&m_device, &DeviceConnection::sendFailed, this, &Gateway::fault);
    connect(&m_device, &DeviceConnection::failed, this, &Gateway::giveUp);
    connect(&m_device, &DeviceConnection::frameSent, this,
            [this] { m_state.setPendingFrames(m_device.pendingFrames()); });
    connect(&m_inbox, &CommandInbox::received, this, &Gateway::runCommand);
    // What the metrics count as it happens.
    connect(&m_device, &DeviceConnection::readAllAnswered, this,
            [this](qint64 ms) { m_metrics.heartbeatAnswer.observe(double(ms) / 1000.0); });
    connect(&m_device, &DeviceConnection::frameTransmitted, this, [this](const QByteArray &frame) {
        const int code = frame.size() > lv::CodeOffset ? uchar(frame[lv::CodeOffset]) : -1;
        const lv::CommandSpec *row = lv::commandSpec(code);
        ++m_metrics.framesSent[row ? QLatin1String(row->name()) : QString::number(code)];
    });
    connect(&m_device, &DeviceConnection::sendFailed, this, [this] { ++m_metrics.sendFailures; });
    m_commandDeadlines.setInterval(CommandCheckMs);
    connect(&m_commandDeadlines, &QTimer::timeout, this, &Gateway::expireCommands);
    // The router's names and salvos are kept whether or not a router
    // protocol is served: the API and the page use them too.
    RouterState::Options router;
    router.switcherOnRoute = options.routerSwitcher;
    router.labelsFollow = options.labelsFollow;
    router.salvoDeadlineMs = options.isSerial() ? SerialCommandDeadlineMs : LanCommandDeadlineMs;
    m_router = std::make_unique<RouterState>(
        m_device, [this](const QByteArray &frame) { send(frame); }, router);
    connect(m_router.get(), &RouterState::namesChanged, this, &Gateway::namesChanged);
    m_routerApi = std::make_unique<RouterApi>(*m_router, m_device.target(), m_state, m_inbox,
                                              [this] { saveState(); });
    publishNames();
}

Gateway::~Gateway()
{
    stop();
}

QString Gateway::start()
{
    loadState();
    QString portNote;
    QString error = m_device.open(&portNote);
    if (!error.isEmpty())
        return error;
    if (!portNote.isEmpty())
        fault(portNote);
    note(QStringLiteral("device %1").arg(m_device.description()));

    if (m_options.tslUdp) {
        error = m_tsl.listenUdp(*m_options.tslUdp);
        if (!error.isEmpty())
            return error;
        note(QStringLiteral("tsl udp on %1").arg(listenText(*m_options.tslUdp, m_tsl.udpPort())));
    }
    if (m_options.tslTcp) {
        m_tsl.setTcpIdleLimit(m_options.tslTcpIdleS);
        m_tsl.setNote([this](const QString &line) { fault(line); });
        error = m_tsl.listenTcp(*m_options.tslTcp);
        if (!error.isEmpty())
            return error;
        note(QStringLiteral("tsl tcp on %1").arg(listenText(*m_options.tslTcp, m_tsl.tcpPort())));
    }
    error = startRouter();
    if (!error.isEmpty())
        return error;

    m_http = std::make_unique<HttpApi>(m_options.http, m_options.token, m_device.target(), m_state,
                                       m_inbox);
    error = m_http->start();
    if (!error.isEmpty()) {
        m_http.reset();
        return error;
    }
    m_http->setAnswered(
        [this](const QByteArray &path, int status) { m_metrics.countHttp(path, status); });
    m_http->setMetricsPage([this] { return metricsPage(); });
    m_http->setRouterApi(m_routerApi.get());
    note(QStringLiteral("http on %1%2")
             .arg(listenText(m_options.http, m_http->port()),
                  m_options.token.isEmpty() ? QString() : QStringLiteral(" (token required)")));

    if (m_options.metrics) {
        m_metricsServer = std::make_unique<MetricsServer>(
            *m_options.metrics, m_options.token, [this] { return metricsPage(); },
            [this](const QByteArray &path, int status) { m_metrics.countHttp(path, status); });
        error = m_metricsServer->start();
        if (!error.isEmpty()) {
            m_metricsServer.reset();
            return error;
        }
        note(QStringLiteral("metrics on %1")
                 .arg(listenText(*m_options.metrics, m_metricsServer->port())));
    }
    return {};
}

QByteArray Gateway::metricsPage()
{
    MetricsNow now;
    if (const std::optional<StatusPayload> &reported = m_device.reported())
        now.device = reported->deviceName;
    now.version = QStringLiteral(LV_VERSION);
    now.startTime = m_startTime;
    now.tslListening = m_options.tslUdp || m_options.tslTcp;
    now.link = m_device.state();
    // Before the first answer: since the start, so that a device that never
    // answers ages like one that stopped.
    const qint64 lastAnswerMs = m_state.snapshot().lastAnswerMs;
    now.lastAnswerMs = lastAnswerMs >= 0 ? lastAnswerMs : m_started.elapsed();
    now.wantedChanges = int(m_device.wanted().size());
    now.tslUdpDatagrams = m_state.tslCounters().udpPackets;
    now.tslTcpMessages = m_state.tslCounters().tcpPackets;
    now.tslMalformed = m_state.tslCounters().malformed;
    now.tslTcpSenders = m_tsl.tcpClientCount();
    now.eventFeedClients = m_state.feedClients();
    if (m_videohub)
        now.routerClients[QStringLiteral("videohub")] = m_videohub->clientCount();
    if (m_swp08)
        now.routerClients[QStringLiteral("swp08")] = m_swp08->clientCount();
    GatewayMetrics m = m_metrics;
    const DeviceConnection::Counts &counts = m_device.counts();
    m.readAllsSent = counts.readAllsSent;
    m.readAllsMissed = counts.readAllsMissed;
    m.resends = counts.resends;
    m.givenUp = counts.givenUp;
    return renderMetrics(m, now);
}

QString Gateway::startRouter()
{
    if (!m_options.labelsFile.isEmpty()) {
        const QString error = m_router->loadLabelsCsv(m_options.labelsFile);
        if (!error.isEmpty())
            return error;
    }
    const auto faultLine = [](const QString &line) {
        logline::write(logline::Event::Client, line);
    };
    if (m_options.videohub) {
        m_videohub =
            std::make_unique<VideohubServer>(*m_router, m_options.videohubModel, faultLine);
        const QString error = m_videohub->listen(*m_options.videohub);
        if (!error.isEmpty())
            return error;
        note(QStringLiteral("videohub on %1")
                 .arg(listenText(*m_options.videohub, m_videohub->port())));
    }
    if (m_options.swp08) {
        m_swp08 = std::make_unique<Swp08Server>(*m_router, faultLine);
        const QString error = m_swp08->listen(*m_options.swp08);
        if (!error.isEmpty())
            return error;
        note(QStringLiteral("swp08 on %1").arg(listenText(*m_options.swp08, m_swp08->port())));
    }
    return {};
}

void Gateway::stop()
{
    m_inbox.close();
    for (const PendingCommand &p : std::as_const(m_pendingCommands)) {
        m_device.untrack(p.batch);
        if (p.ticket)
            p.ticket->finish(503, QJsonObject{{QStringLiteral("error"),
                                               QStringLiteral("the gateway is stopping")}});
    }
    m_pendingCommands.clear();
    if (m_http)
        m_http->stop();
    m_http.reset();
    m_metricsServer.reset();
}

void Gateway::applyReply(const StatusPayload &status)
{
    m_state.markAnswer();
    logline::setDevice(status.deviceName);
    settleCommands();
    const auto saveAfter = qScopeGuard([this] { saveState(); });
    m_mapper.deviceState(status, [this](int window, TslMapper::Attribute attribute) {
        switch (attribute) {
        case TslMapper::Attribute::Text:
            return !m_device.isWanted(lv::CmdUmdText, window);
        case TslMapper::Attribute::Background:
            return !m_device.isWanted(lv::CmdUmdBackgroundColor, window);
        case TslMapper::Attribute::TextColour:
            break;
        }
        return !m_device.isWanted(lv::CmdUmdTextColor, window);
    });
}

void Gateway::showStatus(const std::optional<StatusPayload> &, const StatusPayload &)
{
    // Published once per turn of the event loop: a TSL flood changes the
    // known state with every message, and the document is built from all of
    // it.
    if (m_statusQueued)
        return;
    m_statusQueued = true;
    QTimer::singleShot(0, this, &Gateway::publishStatus);
}

void Gateway::publishStatus()
{
    if (!m_statusQueued)
        return;
    m_statusQueued = false;
    if (const std::optional<StatusPayload> &known = m_device.known())
        m_state.setStatus(statusToJson(*known));
}

void Gateway::giveUp(const QString &attribute, const QString &reason)
{
    logline::write(logline::Event::Command, QStringLiteral("%1: %2").arg(attribute, reason));
}

void Gateway::showLink(LinkMonitor::State state)
{
    // A client that acts on the "link online" line finds the status there.
    publishStatus();
    m_state.setLink(state);
    if (const std::optional<StatusPayload> &reported = m_device.reported())
        logline::setDevice(reported->deviceName);
    logline::setLink(LinkMonitor::stateName(state));
    logline::write(logline::Event::Link,
                   QStringLiteral("link %1").arg(LinkMonitor::stateName(state)));
}

void Gateway::runCommand(const QVector<QByteArray> &frames, std::optional<bool> switcherMode,
                         std::shared_ptr<CommandTicket> ticket)
{
    const LinkMonitor::State link = m_device.state();
    if (ticket && (link == LinkMonitor::State::None || link == LinkMonitor::State::Offline)) {
        ticket->finish(503, QJsonObject{{QStringLiteral("error"),
                                         QStringLiteral("the device is %1")
                                             .arg(link == LinkMonitor::State::None
                                                      ? QStringLiteral("not answering yet")
                                                      : QStringLiteral("offline"))},
                                        {QStringLiteral("link"), LinkMonitor::stateName(link)}});
        return;
    }
    {
        PendingCommand pending;
        pending.frames = frames;
        pending.batch = m_device.track(frames);
        pending.switcherMode = switcherMode;
        pending.ticket = std::move(ticket);
        pending.deadlineMs = m_options.isSerial() ? SerialCommandDeadlineMs : LanCommandDeadlineMs;
        for (const QByteArray &frame : frames) {
            if (const lv::CommandSpec *row = lv::commandSpec(uchar(frame[lv::CodeOffset])))
                pending.deadlineMs += row->holdMs;
        }
        pending.since.start();
        m_pendingCommands.append(std::move(pending));
        if (!m_commandDeadlines.isActive())
            m_commandDeadlines.start();
    }
    for (const QByteArray &frame : frames)
        send(frame);
}

void Gateway::settleCommands()
{
    // A command is done once a reply to a read-all that left after all its
    // frames shows it; until its deadline the device connection sends what
    // the device lacks again.
    for (int i = int(m_pendingCommands.size()) - 1; i >= 0; --i) {
        const PendingCommand &p = m_pendingCommands[i];
        if (!m_device.answered(p.batch) ||
            !unshownChanges(*m_device.reported(), p.frames, p.switcherMode).isEmpty())
            continue;
        finishCommand(p, 200, QJsonObject{{QStringLiteral("ok"), true}});
        m_pendingCommands.removeAt(i);
    }
    if (m_pendingCommands.isEmpty())
        m_commandDeadlines.stop();
}

void Gateway::finishCommand(const PendingCommand &p, int status, const QJsonObject &body)
{
    m_device.untrack(p.batch);
    // A client that reads the status after the answer finds the change there.
    publishStatus();
    if (p.ticket)
        p.ticket->finish(status, body);
    // The feed's "command" event: what was asked and whether a reply showed it.
    const QJsonArray what = askedChanges(p.frames);
    QJsonObject event = body;
    event.remove(QStringLiteral("ok"));
    event.insert(QStringLiteral("outcome"),
                 status == 200 ? QStringLiteral("applied") : QStringLiteral("failed"));
    event.insert(QStringLiteral("command"), what);
    m_state.addEvent("command", event);
    if (status != 200) {
        QStringList asked;
        for (const QJsonValue &v : std::as_const(what))
            asked << v.toString();
        logline::write(logline::Event::Command,
                       QStringLiteral("API command %1: %2")
                           .arg(asked.join(QStringLiteral("; ")),
                                body.value(QStringLiteral("error")).toString()));
    }
}

void Gateway::expireCommands()
{
    for (int i = int(m_pendingCommands.size()) - 1; i >= 0; --i) {
        const PendingCommand &p = m_pendingCommands[i];
        if (p.since.elapsed() < p.deadlineMs)
            continue;
        // A reply to a read-all sent after the command's frames tells what
        // the device did not take; without one (the device silent, the
        // frames still queued) nothing of it is confirmed.
        const bool answeredSince = m_device.answered(p.batch);
        QJsonArray unmet;
        if (answeredSince) {
            for (const QString &line :
                 unshownChanges(*m_device.reported(), p.frames, p.switcherMode))
                unmet.append(line);
        } else {
            unmet = askedChanges(p.frames);
        }
        finishCommand(
            p, 504,
            QJsonObject{{QStringLiteral("error"),
                         answeredSince
                             ? QStringLiteral("the device did not show the change within %1 ms")
                                   .arg(p.deadlineMs)
                             : QStringLiteral("no reply from the device since the change was "
                                              "sent (waited %1 ms)")
                                   .arg(p.deadlineMs)},
                        {QStringLiteral("unmet"), unmet},
                        {QStringLiteral("link"), LinkMonitor::stateName(m_device.state())}});
        m_pendingCommands.removeAt(i);
    }
    if (m_pendingCommands.isEmpty())
        m_commandDeadlines.stop();
}

void Gateway::takeDisplay(const tsl::DisplayMessage &message)
{
    m_mapper.display(message.index, tsl::umdLabel(message.text, lv::MaxUmdTextChars),
                     message.tally);
    // With labels following routing, a TSL label for input N is its label.
    if (m_options.labelsFollow && m_options.tslMap == TslMapper::Mode::Inputs &&
        message.index >= 1 && message.index <= RouterState::Ports)
        m_router->setInputLabels(
            {{message.index - 1, tsl::umdLabel(message.text, RouterState::MaxLabelUnits)}});
    saveState();
}

void Gateway::loadState()
{
    if (m_options.stateFile.isEmpty())
        return;
    QFile file(m_options.stateFile);
    if (!file.exists())
        return; // a first start: the device's first reply is the base
    QJsonParseError error{};
    const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(file.read(1 << 20), &error)
                                  : QJsonDocument();
    file.close();
    const QJsonObject router = doc.object().value(QStringLiteral("router")).toObject();
    const QJsonObject salvos = doc.object().value(QStringLiteral("salvos")).toObject();
    if (doc.isObject() && m_mapper.loadState(doc.object()) && m_router->loadState(router) &&
        m_routerApi->loadState(salvos)) {
        publishNames();
        m_savedState = doc.object();
        note(QStringLiteral("state from %1").arg(m_options.stateFile));
        return;
    }
    // Never fatal: the file is kept for a look, and the gateway starts afresh.
    const QString aside = m_options.stateFile + QStringLiteral(".bad");
    QFile::remove(aside);
    QFile::rename(m_options.stateFile, aside);
    fault(QStringLiteral("state file %1 is damaged; set aside as %2, starting afresh")
              .arg(m_options.stateFile, aside));
}

void Gateway::saveState()
{
    if (m_options.stateFile.isEmpty())
        return;
    QJsonObject state = m_mapper.state();
    state.insert(QStringLiteral("router"), m_router->state());
    state.insert(QStringLiteral("salvos"), m_routerApi->state());
    if (state == m_savedState)
        return;
    // Written whole or not at all: a crash leaves the previous file.
    QSaveFile file(m_options.stateFile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(state).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        fault(QStringLiteral("cannot write the state file %1: %2")
                  .arg(m_options.stateFile, file.errorString()));
        return;
    }
    m_savedState = state;
}

void Gateway::namesChanged()
{
    publishNames();
    saveState();
}

void Gateway::publishNames()
{
    const QJsonObject names = m_router->state();
    m_state.setNames(names.value(QStringLiteral("inputLabels")).toArray(),
                     names.value(QStringLiteral("outputNames")).toArray());
}

void Gateway::send(const QByteArray &frame)
{
    if (!m_device.send(frame))
        fault(QStringLiteral("the queue to the device is full; a frame was dropped"));
    m_state.setPendingFrames(m_device.pendingFrames());
}

void Gateway::note(const QString &line)
{
    logline::write(logline::Event::Start, line);
}

void Gateway::fault(const QString &reason)
{
    // A device that is away makes every send fail: one line per minute.
    if (reason == m_lastFault && m_sinceFault.isValid() && m_sinceFault.elapsed() < FaultRepeatMs)
        return;
    m_lastFault = reason;
    m_sinceFault.start();
    logline::write(logline::Event::Fault, reason);
}
