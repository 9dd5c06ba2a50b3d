/*
 * Shows the router's state to Videohub clients and takes their changes. Bytes pass from read()
 * through the client's own BlockReader to handle(), which checks a request against the router,
 * answers ACK or NAK and applies it only after an ACK. Changes come back through the router's
 * signals, wired in the constructor, which broadcast the blocks concerned; handle() therefore does
 * not send new labels or locks itself. The block builders read m_router at the time of the call
 * and take the client where the text depends on who reads it.
 */
#include "tools/gateway/videohubserver.h"

#include "tools/gateway/routerstate.h"

using namespace videohub;

namespace
{

QVector<int> allPorts()
{
    QVector<int> ports;
    for (int i = 0; i < Ports; ++i)
        ports.append(i);
    return ports;
}

} // namespace

VideohubServer::VideohubServer(RouterState &router, const QString &model, RouterClients::Note note,
                               QObject *parent)
    : QObject(parent), m_router(router), m_model(model),
      m_clients(QStringLiteral("videohub"), router, std::move(note))
{
    connect(&m_clients, &RouterClients::connected, this, &VideohubServer::greet);
    connect(&m_clients, &RouterClients::received, this, &VideohubServer::read);
    connect(&m_clients, &RouterClients::gone, this,
            [this](quint64 client) { m_readers.erase(client); });

    // Broadcasts directly, since whenPresent() would hold back the news that the device is gone.
    // When it returns, clients get the whole state again, because changes made meanwhile were not
    // sent to them.
    connect(&m_router, &RouterState::presenceChanged, this, [this](bool present) {
        m_clients.broadcast([this, present](quint64 c) {
            return present ? deviceBlock() + stateBlocks(c) : deviceBlock();
        });
    });
    // No port list is taken here, so the labels and routing of all 16 outputs go out again.
    connect(&m_router, &RouterState::outputsRemapped, this, [this] {
        whenPresent([this](quint64) { return outputLabels(allPorts()) + routing(allPorts()); });
    });
    connect(&m_router, &RouterState::deviceNameChanged, this,
            [this] { whenPresent([this](quint64) { return deviceBlock(); }); });
    connect(&m_router, &RouterState::routesChanged, this, [this](const QVector<int> &outputs) {
        whenPresent([this, outputs](quint64) { return routing(outputs); });
    });
    connect(&m_router, &RouterState::outputLabelsChanged, this,
            [this](const QVector<int> &outputs) {
                whenPresent([this, outputs](quint64) { return outputLabels(outputs); });
            });
    // The text of a lock depends on its reader, so this lambda uses the client id that the label
    // and routing ones ignore.
    connect(&m_router, &RouterState::locksChanged, this, [this](const QVector<int> &outputs) {
        whenPresent([this, outputs](quint64 c) { return locks(c, outputs); });
    });
    connect(&m_router, &RouterState::inputLabelsChanged, this, [this](const QVector<int> &inputs) {
        whenPresent([this, inputs](quint64) { return inputLabels(inputs); });
    });
}

VideohubServer::~VideohubServer() = default;

QString VideohubServer::listen(const ListenAddress &address)
{
    return m_clients.listen(address);
}

void VideohubServer::whenPresent(const std::function<QByteArray(quint64 client)> &bytes)
{
    // Nothing but the device block is shown while the device is away.
    if (m_router.present())
        m_clients.broadcast(bytes);
}

void VideohubServer::greet(quint64 client)
{
    // Built up and sent in one write. END PRELUDE: closes it even while the device is away, when
    // only the preamble and the device block come before.
    QByteArray out = block(PreambleHeader, {QStringLiteral("Version: 2.8")}) + deviceBlock();
    if (m_router.present())
        out += stateBlocks(client);
    m_clients.write(client, out + block(EndPreludeHeader, {}));
}

void VideohubServer::read(quint64 client, const QByteArray &bytes)
{
    // operator[] creates the reader at a client's first bytes, so greet() has nothing to prepare.
    m_readers[client].feed(bytes.constData(), int(bytes.size()), [this, client](const Block &b) {
        // One chunk can hold several blocks; once the client is no longer known, the remaining
        // ones are passed over.
        if (m_clients.has(client))
            handle(client, b);
    });
}

void VideohubServer::handle(quint64 client, const Block &block)
{
    const Request request = readRequest(block);
    // Both lists are filled whatever the kind, but only the matching one means anything: for a
    // label request each route holds input 0, and for a routing request each label text is empty.
    QVector<RouterState::Route> routes;
    QVector<RouterState::Label> labels;
    for (const Request::Entry &e : request.entries) {
        routes.append({e.port, e.input});
        labels.append({e.port, e.text});
    }
    switch (request.kind) {
    case Request::Kind::Ignored:
        // No reply at all, not even a NAK. A device block that carries lines ends here too.
        return;
    case Request::Kind::Invalid:
        m_clients.write(client, nak());
        return;
    case Request::Kind::Ping:
        m_clients.write(client, ack());
        return;
    case Request::Kind::Dump: {
        QByteArray answer;
        const QString &h = request.header;
        // Asked before presence, because deviceBlock() has an answer for an absent device as well;
        // the other dumps then get a bare ACK. readRequest() yields Dump for five headers only, so
        // the last else is the routing.
        if (h == QLatin1String(DeviceHeader))
            answer = deviceBlock();
        else if (!m_router.present())
            answer = QByteArray(); // nothing stale is shown
        else if (h == QLatin1String(InputLabelsHeader))
            answer = inputLabels(allPorts());
        else if (h == QLatin1String(OutputLabelsHeader))
            answer = outputLabels(allPorts());
        else if (h == QLatin1String(LocksHeader))
            answer = locks(client, allPorts());
        else
            answer = routing(allPorts());
        m_clients.write(client, ack() + answer);
        return;
    }
    case Request::Kind::Routes: {
        // A non-empty result is the refusal. The ACK is written before takeRoutes(), so that
        // routing sent because of the change cannot reach this client ahead of it.
        if (!m_router.checkRoutes(client, routes).isEmpty()) {
            m_clients.write(client, nak());
            return;
        }
        m_clients.write(client, ack());
        // What no reply showed is answered with what the device reports.
        m_router.takeRoutes(routes, [this, client](const QVector<int> &unmet) {
            if (!unmet.isEmpty() && m_router.present())
                m_clients.write(client, routing(unmet, true));
        });
        return;
    }
    case Request::Kind::InputLabels:
        // A static check that is given the labels alone, so who asks plays no part;
        // checkOutputLabels() is given the client too.
        if (!RouterState::checkInputLabels(labels).isEmpty()) {
            m_clients.write(client, nak());
            return;
        }
        m_clients.write(client, ack());
        m_router.setInputLabels(labels);
        return;
    case Request::Kind::OutputLabels:
        if (!m_router.checkOutputLabels(client, labels).isEmpty()) {
            m_clients.write(client, nak());
            return;
        }
        m_clients.write(client, ack());
        m_router.setOutputLabels(labels);
        return;
    case Request::Kind::Locks: {
        // readRequest() lets only O, U and F through, so the last arm stands for F.
        const auto change = [](char lock) {
            return lock == 'O'   ? RouterState::LockChange::Lock
                   : lock == 'U' ? RouterState::LockChange::Unlock
                                 : RouterState::LockChange::Force;
        };
        // A separate pass before anything is applied: if "0 O" is allowed but "1 U" is not, output
        // 0 keeps its lock state too. Each check sees the locks as they were before the block.
        for (const Request::Entry &e : request.entries) {
            if (!m_router.canChangeLock(client, e.port, change(e.lock))) {
                m_clients.write(client, nak());
                return;
            }
        }
        m_clients.write(client, ack());
        for (const Request::Entry &e : request.entries)
            m_router.changeLock(client, e.port, change(e.lock));
        return;
    }
    }
}

QByteArray VideohubServer::deviceBlock() const
{
    if (!m_router.present())
        return block(DeviceHeader, {QStringLiteral("Device present: false")});
    return block(
        DeviceHeader,
        {QStringLiteral("Device present: true"), QStringLiteral("Model name: %1").arg(m_model),
         QStringLiteral("Friendly name: %1").arg(m_router.deviceName()),
         QStringLiteral("Video inputs: %1").arg(Ports), QStringLiteral("Video processing units: 0"),
         QStringLiteral("Video outputs: %1").arg(Ports),
         QStringLiteral("Video monitoring outputs: 0"), QStringLiteral("Serial ports: 0")});
}

QByteArray VideohubServer::stateBlocks(quint64 client) const
{
    return inputLabels(allPorts()) + outputLabels(allPorts()) + locks(client, allPorts()) +
           routing(allPorts());
}

QByteArray VideohubServer::inputLabels(const QVector<int> &inputs) const
{
    QStringList lines;
    // The label is inserted last, so a "%1" inside it stays plain text; inserted first, the next
    // arg() would replace it.
    for (const int i : inputs)
        lines << QStringLiteral("%1 %2").arg(i).arg(m_router.inputLabel(i));
    return block(InputLabelsHeader, lines);
}

QByteArray VideohubServer::outputLabels(const QVector<int> &outputs) const
{
    QStringList lines;
    for (const int o : outputs)
        lines << QStringLiteral("%1 %2").arg(o).arg(m_router.outputLabel(o));
    return block(OutputLabelsHeader, lines);
}

QByteArray VideohubServer::locks(quint64 client, const QVector<int> &outputs) const
{
    QStringList lines;
    for (const int o : outputs) {
        // Owner 0 stands for nobody, so no client may have the id 0. An output held by client 5
        // reads O to client 5 and L to client 6.
        const quint64 owner = m_router.lockOwner(o);
        lines << QStringLiteral("%1 %2").arg(o).arg(owner == 0        ? QLatin1Char('U')
                                                    : owner == client ? QLatin1Char('O')
                                                                      : QLatin1Char('L'));
    }
    return block(LocksHeader, lines);
}

QByteArray VideohubServer::routing(const QVector<int> &outputs, bool reported) const
{
    QStringList lines;
    for (const int o : outputs) {
        // A negative input means there is no route to show, and the output gets no line.
        const int input = reported ? m_router.reportedRoute(o) : m_router.route(o);
        if (input >= 0)
            lines << QStringLiteral("%1 %2").arg(o).arg(input);
    }
    // With no line left nothing is sent, as a bare routing header would be a block without
    // content.
    return lines.isEmpty() ? QByteArray() : block(RoutingHeader, lines);
}
