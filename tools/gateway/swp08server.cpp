/*
 * Serves SW-P-08 clients from the shared router state. Bytes received by RouterClients go through
 * read into the client's own FrameReader, and each intact message is acknowledged and passed to
 * handle, which answers from RouterState or has take route. Changes come back the other way:
 * RouterState's signals become connected messages or tally dumps for all clients. A session, with
 * its unfinished frame and collected salvos, begins with a client's first bytes and is erased when
 * the client goes. Replies get their framing in send and sendAll.
 */
#include "tools/gateway/swp08server.h"

using namespace swp08;

namespace
{

constexpr int GoSet = 0;
constexpr int GoCleared = 1;
constexpr int GoNothing = 2;

} // namespace

Swp08Server::Swp08Server(RouterState &router, RouterClients::Note note, QObject *parent)
    : QObject(parent), m_router(router), m_clients(QStringLiteral("swp08"), router, std::move(note))
{
    connect(&m_clients, &RouterClients::received, this, &Swp08Server::read);
    connect(&m_clients, &RouterClients::gone, this,
            [this](quint64 client) { m_sessions.erase(client); });

    connect(&m_router, &RouterState::routesChanged, this, [this](const QVector<int> &outputs) {
        if (!m_router.present())
            return;
        for (const int o : outputs) {
            // An output without a known source (-1) is passed over, since crosspoint has no form
            // for it.
            if (m_router.route(o) >= 0)
                sendAll(crosspoint(Connected, o, m_router.route(o)));
        }
    });
    // Every destination means something else, or the device is back.
    const auto dumpAll = [this] {
        // presenceChanged also fires when the device goes away; then there is no routing to dump.
        if (!m_router.present())
            return;
        const QVector<QByteArray> dump = tallyDump(sources());
        for (const QByteArray &d : dump)
            sendAll(d);
    };
    connect(&m_router, &RouterState::outputsRemapped, this, dumpAll);
    connect(&m_router, &RouterState::presenceChanged, this, dumpAll);
}

Swp08Server::~Swp08Server() = default;

QString Swp08Server::listen(const ListenAddress &address)
{
    return m_clients.listen(address);
}

void Swp08Server::send(quint64 client, const QByteArray &data)
{
    m_clients.write(client, frame(data));
}

void Swp08Server::sendAll(const QByteArray &data)
{
    const QByteArray bytes = frame(data);
    m_clients.broadcast([&bytes](quint64) { return bytes; });
}

QVector<int> Swp08Server::sources() const
{
    // The index is the destination, as tallyDump expects, so unknown routes stay in the list as
    // -1.
    QVector<int> out;
    for (int o = 0; o < RouterState::Ports; ++o)
        out.append(m_router.route(o));
    return out;
}

void Swp08Server::sendDump(quint64 client)
{
    const QVector<QByteArray> dump = tallyDump(sources());
    for (const QByteArray &d : dump)
        send(client, d);
}

void Swp08Server::read(quint64 client, const QByteArray &bytes)
{
    m_sessions[client].reader.feed(bytes.constData(), int(bytes.size()),
                                   [this, client](const swp08::FrameReader::Event &e) {
                                       // One call can deliver several events, so the client is
                                       // looked up again for each; once it is gone the remaining
                                       // ones are dropped.
                                       if (!m_clients.has(client))
                                           return;
                                       switch (e.kind) {
                                       case swp08::FrameReader::Event::Kind::Bad:
                                           m_clients.write(client, nak());
                                           return;
                                       case swp08::FrameReader::Event::Kind::Message:
                                           // Acknowledged before anything is answered.
                                           m_clients.write(client, ack());
                                           handle(client, readRequest(e.data));
                                           return;
                                       case swp08::FrameReader::Event::Kind::Ack:
                                       case swp08::FrameReader::Event::Kind::Nak:
                                           return; // this server sends nothing again
                                       }
                                   });
}

// The set is taken or refused whole: one locked output refuses all its routes. On refusal the
// connected messages go to this client alone.
bool Swp08Server::take(quint64 client, const QVector<RouterState::Route> &routes)
{
    if (!m_router.checkRoutes(client, routes).isEmpty()) {
        // Refused: the client is shown what the destinations carry.
        if (m_router.present()) {
            for (const RouterState::Route &r : routes) {
                if (m_router.route(r.first) >= 0)
                    send(client, crosspoint(Connected, r.first, m_router.route(r.first)));
            }
        }
        return false;
    }
    // A route already made changes nothing: its connected is sent here.
    QVector<int> unchanged;
    // Compared before takeRoutes, while the routes are still those from before the request. If
    // output 3 already carries input 5 and is asked for 5 again, routesChanged has no change to
    // tell, and the clients would otherwise hear nothing.
    for (const RouterState::Route &r : routes) {
        if (m_router.route(r.first) == r.second)
            unchanged.append(r.first);
    }
    // Routes that were shown reach the clients through routesChanged, so an empty list sends
    // nothing. For the others the reported route is used, because route() may reflect what was
    // asked.
    m_router.takeRoutes(routes, [this, client](const QVector<int> &unmet) {
        if (!m_router.present())
            return;
        for (const int o : unmet) {
            if (m_router.reportedRoute(o) >= 0)
                send(client, crosspoint(Connected, o, m_router.reportedRoute(o)));
        }
    });
    for (const int o : unchanged)
        sendAll(crosspoint(Connected, o, m_router.route(o)));
    return true;
}

void Swp08Server::handle(quint64 client, const Request &r)
{
    // Such a request has already been acknowledged in read; it gets no further reply.
    if (!r.known)
        return;
    Session &session = m_sessions[client];
    switch (r.command) {
    case Interrogate:
        if (m_router.present() && m_router.route(r.destination) >= 0)
            send(client, crosspoint(Tally, r.destination, m_router.route(r.destination)));
        return;
    case Connect:
        // The result is not needed here: take has itself sent the connected messages for a
        // refusal.
        take(client, {{r.destination, r.source}});
        return;
    case TallyDumpRequest:
        if (m_router.present())
            sendDump(client);
        return;
    case ImplementationRequest:
        send(client, implementationReport());
        return;
    case AllSourceNames:
    case SingleSourceName:
    case AllDestinationNames:
    case SingleDestinationName: {
        const bool sourceNames = r.command == AllSourceNames || r.command == SingleSourceName;
        const bool single = r.command == SingleSourceName || r.command == SingleDestinationName;
        QStringList list;
        // For a source name, too, the number is in r.destination; readRequest has kept it below
        // 16, so the label lookups stay in range.
        const int first = single ? r.destination : 0;
        for (int i = first; i < (single ? first + 1 : RouterState::Ports); ++i)
            list << (sourceNames ? m_router.inputLabel(i) : m_router.outputLabel(i));
        const QVector<QByteArray> replies =
            names(sourceNames ? SourceNames : DestinationNames, r.nameChars, first, list);
        for (const QByteArray &d : replies)
            send(client, d);
        return;
    }
    case ConnectOnGo:
        // Only stored: locks and presence are checked at go. A later source for the same
        // destination replaces the earlier one, so 3 and then 7 for destination 2 routes only 7.
        session.salvos[r.salvo][r.destination] = r.source;
        send(client, crosspoint(ConnectOnGoAck, r.destination, r.source, r.salvo));
        return;
    case Go: {
        // Looked up in this client's session, so the same salvo number used by another client is a
        // different salvo.
        const auto salvo = session.salvos.find(r.salvo);
        if (salvo == session.salvos.end()) {
            sendAll(goDone(GoNothing, r.salvo));
            return;
        }
        QVector<RouterState::Route> routes;
        for (const auto &[destination, source] : salvo->second)
            routes.append({destination, source});
        // The routes are copied out first, as erasing ends the map they come from. The salvo is
        // used up whether it is set, cleared or refused, so a second go finds nothing stored.
        session.salvos.erase(salvo);
        if (r.clear) {
            sendAll(goDone(GoCleared, r.salvo));
            return;
        }
        // take runs first, so the connected messages it sends directly precede go done. GoSet
        // means the routes were accepted, not that the device has shown them.
        sendAll(goDone(take(client, routes) ? GoSet : GoNothing, r.salvo));
        return;
    }
    default:
        return;
    }
}
