#include "tools/gateway/gateway.h"

#include "device/statusjson.h"
#include "protocol/frames.h"
#include "protocol/tables.h"
#include "tools/gateway/httpapi.h"

#include <cstdio>

namespace
{

// The same fault is told again after this long at the most often.
constexpr qint64 FaultRepeatMs = 60000;

void printLine(FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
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
    connect(&m_device, &DeviceConnection::replied, this, &Gateway::applyReply);
    connect(&m_device, &DeviceConnection::changed, this, &Gateway::showStatus);
    connect(&m_device, &DeviceConnection::linkChanged, this, &Gateway::showLink);
    connect(&m_device, &DeviceConnection::sendFailed, this, &Gateway::fault);
    connect(&m_device, &DeviceConnection::failed, this, &Gateway::giveUp);
    connect(&m_device, &DeviceConnection::frameSent, this,
            [this] { m_state.setPendingFrames(m_device.pendingFrames()); });
    connect(&m_inbox, &CommandInbox::received, this, &Gateway::runCommand);
}

Gateway::~Gateway()
{
    stop();
}

QString Gateway::start()
{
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
        error = m_tsl.listenTcp(*m_options.tslTcp);
        if (!error.isEmpty())
            return error;
        note(QStringLiteral("tsl tcp on %1").arg(listenText(*m_options.tslTcp, m_tsl.tcpPort())));
    }

    m_http = std::make_unique<HttpApi>(m_options.http, m_options.token, m_device.target(), m_state,
                                       m_inbox);
    error = m_http->start();
    if (!error.isEmpty()) {
        m_http.reset();
        return error;
    }
    note(QStringLiteral("http on %1%2")
             .arg(listenText(m_options.http, m_http->port()),
                  m_options.token.isEmpty() ? QString() : QStringLiteral(" (token required)")));
    return {};
}

void Gateway::stop()
{
    m_inbox.close();
    if (m_http)
        m_http->stop();
    m_http.reset();
}

void Gateway::applyReply(const StatusPayload &status)
{
    m_state.markAnswer();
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

void Gateway::showStatus(const std::optional<StatusPayload> &, const StatusPayload &status)
{
    m_state.setStatus(statusToJson(status));
}

void Gateway::giveUp(const QString &attribute, const QString &reason)
{
    fault(QStringLiteral("%1: %2").arg(attribute, reason));
}

void Gateway::showLink(LinkMonitor::State state)
{
    m_state.setLink(state);
    note(QStringLiteral("link %1").arg(LinkMonitor::stateName(state)));
}

void Gateway::runCommand(const QVector<QByteArray> &frames)
{
    for (const QByteArray &frame : frames)
        send(frame);
}

void Gateway::takeDisplay(const tsl::DisplayMessage &message)
{
    m_mapper.display(message.index, tsl::umdLabel(message.text, lv::MaxUmdTextChars),
                     message.tally);
}

void Gateway::send(const QByteArray &frame)
{
    if (!m_device.send(frame))
        fault(QStringLiteral("the queue to the device is full; a frame was dropped"));
    m_state.setPendingFrames(m_device.pendingFrames());
}

void Gateway::note(const QString &line)
{
    printLine(stdout, line);
}

void Gateway::fault(const QString &reason)
{
    // A device that is away makes every send fail: one line per minute.
    if (reason == m_lastFault && m_sinceFault.isValid() && m_sinceFault.elapsed() < FaultRepeatMs)
        return;
    m_lastFault = reason;
    m_sinceFault.start();
    printLine(stderr, QStringLiteral("lv4420-gateway: ") + reason);
}
