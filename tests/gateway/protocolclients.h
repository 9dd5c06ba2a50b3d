#pragma once
// Router protocol clients for the gateway's tests, written from the
// protocols' public documents: a Videohub client that collects the blocks
// it is sent, and an SW-P-08 client that frames, unframes and checks
// messages. Both on loopback, waiting with the event loop running.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <functional>

namespace protocolclients
{

// How long a test waits for an answer.
constexpr int WaitMs = 5000;

// A port number from the gateway's "NAME on HOST:PORT" line.
quint16 portFromLine(const QString &rest);

class HubClient
{
public:
    struct Block {
        QString header;
        QStringList lines;
    };

    bool open(quint16 port);
    void send(const QByteArray &text);
    // Waits until a block for which `test` holds has arrived since block
    // number `from`; its index, or -1.
    int waitFor(const std::function<bool(const Block &)> &test, int from = 0, int ms = WaitMs);
    // The same for a block with `header` holding every line of `lines`.
    int waitForLines(const QString &header, const QStringList &lines, int from = 0,
                     int ms = WaitMs);
    const QList<Block> &blocks() const { return m_blocks; }
    int count() const { return int(m_blocks.size()); }
    QTcpSocket &socket() { return m_socket; }

private:
    void read();

    QTcpSocket m_socket;
    QByteArray m_text;
    QList<Block> m_blocks;
};

// SW-P-08 framing: DLE STX, data, byte count, checksum, DLE ETX, every DLE
// inside doubled.
QByteArray swpFrame(const QByteArray &data);

class SwpClient
{
public:
    struct Message {
        enum class Kind { Ack, Nak, Data, Bad };
        Kind kind = Kind::Bad;
        QByteArray data; // command byte first
    };

    bool open(quint16 port);
    // Opens the connection and waits until the server has taken the client
    // in. An SW-P-08 server sends a new client nothing, so an implementation
    // request is sent and its report awaited: anything done after this
    // returns true is told to this client too.
    bool listen(quint16 port);
    void sendRaw(const QByteArray &bytes);
    // Frames `data` and sends it.
    void send(const QByteArray &data) { sendRaw(swpFrame(data)); }
    int waitFor(const std::function<bool(const Message &)> &test, int from = 0, int ms = WaitMs);
    const QList<Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }

private:
    void read();

    QTcpSocket m_socket;
    QByteArray m_raw;
    QList<Message> m_messages;
};

} // namespace protocolclients
