#include "gateway/protocolclients.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

namespace protocolclients
{

namespace
{

constexpr char Dle = 0x10;
constexpr char Stx = 0x02;
constexpr char Etx = 0x03;
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr char ImplementationRequest = 0x61;
constexpr char ImplementationReport = 0x62;

// Runs the event loop until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

quint16 portFromLine(const QString &rest)
{
    return quint16(rest.section(QLatin1Char(':'), 1).section(QLatin1Char(' '), 0, 0).toUInt());
}

bool HubClient::open(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { read(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(WaitMs);
}

void HubClient::send(const QByteArray &text)
{
    m_socket.write(text);
    m_socket.flush();
}

void HubClient::read()
{
    m_text += m_socket.readAll();
    for (int end = int(m_text.indexOf("\n\n")); end >= 0; end = int(m_text.indexOf("\n\n"))) {
        const QStringList lines = QString::fromUtf8(m_text.left(end)).split(QLatin1Char('\n'));
        m_text.remove(0, end + 2);
        m_blocks.append(Block{lines.first(), lines.mid(1)});
    }
}

int HubClient::waitFor(const std::function<bool(const Block &)> &test, int from, int ms)
{
    int found = -1;
    waitUntil(
        [&] {
            for (int i = from; i < m_blocks.size(); ++i) {
                if (test(m_blocks[i])) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

int HubClient::waitForLines(const QString &header, const QStringList &lines, int from, int ms)
{
    return waitFor(
        [&](const Block &b) {
            if (b.header != header)
                return false;
            for (const QString &line : lines) {
                if (!b.lines.contains(line))
                    return false;
            }
            return true;
        },
        from, ms);
}

QByteArray swpFrame(const QByteArray &data)
{
    QByteArray body = data;
    body.append(char(data.size()));
    int sum = 0;
    for (const char c : body)
        sum += uchar(c);
    body.append(char(-sum & 0xFF));
    QByteArray out;
    out.append(Dle);
    out.append(Stx);
    for (const char c : body) {
        out.append(c);
        if (c == Dle)
            out.append(Dle);
    }
    out.append(Dle);
    out.append(Etx);
    return out;
}

bool SwpClient::open(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { read(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(WaitMs);
}

bool SwpClient::listen(quint16 port)
{
    if (!open(port))
        return false;
    const int from = count();
    send(QByteArray(1, ImplementationRequest));
    return waitFor(
               [](const Message &m) {
                   return m.kind == Message::Kind::Data && m.data[0] == ImplementationReport;
               },
               from) >= 0;
}

void SwpClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void SwpClient::read()
{
    m_raw += m_socket.readAll();
    for (;;) {
        const int start = int(m_raw.indexOf(Dle));
        if (start < 0 || start + 1 >= m_raw.size())
            return;
        const char next = m_raw[start + 1];
        if (next == Ack || next == Nak) {
            m_messages.append(
                Message{next == Ack ? Message::Kind::Ack : Message::Kind::Nak, QByteArray()});
            m_raw.remove(0, start + 2);
            continue;
        }
        if (next != Stx) {
            m_raw.remove(0, start + 1);
            continue;
        }
        // Unstuff up to DLE ETX.
        QByteArray body;
        int at = start + 2;
        bool complete = false;
        while (at + 1 < m_raw.size()) {
            if (m_raw[at] != Dle) {
                body.append(m_raw[at++]);
                continue;
            }
            if (m_raw[at + 1] == Dle) {
                body.append(Dle);
                at += 2;
                continue;
            }
            complete = m_raw[at + 1] == Etx;
            at += 2;
            break;
        }
        if (!complete && at + 1 >= m_raw.size())
            return; // wait for the rest
        m_raw.remove(0, at);
        Message m;
        int sum = 0;
        for (const char c : body)
            sum += uchar(c);
        if (complete && body.size() >= 3 && (sum & 0xFF) == 0 &&
            uchar(body[body.size() - 2]) == body.size() - 2) {
            m.kind = Message::Kind::Data;
            m.data = body.left(body.size() - 2);
        }
        m_messages.append(m);
    }
}

int SwpClient::waitFor(const std::function<bool(const Message &)> &test, int from, int ms)
{
    int found = -1;
    waitUntil(
        [&] {
            for (int i = from; i < m_messages.size(); ++i) {
                if (test(m_messages[i])) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

} // namespace protocolclients
