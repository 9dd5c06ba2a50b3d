#pragma once
// The Videohub Ethernet Protocol's text blocks, without sockets: a header
// line ending in a colon, one item per line, a blank line at the end (CR
// before LF tolerated). The reader cuts a byte stream into blocks and reads
// a client's block into a request; the writer builds the server's blocks.
// Ports are 0-based on the wire.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace videohub
{

constexpr int Ports = 16;
// A longer line, or a block of more lines, is refused whole (NAK).
constexpr int MaxLineBytes = 1024;
constexpr int MaxBlockLines = 64;

struct Block {
    QString header; // "VIDEO OUTPUT ROUTING:"
    QStringList lines;
    bool tooLarge = false; // a line or the block passed its limit; its lines are gone
    bool notUtf8 = false;  // a line is not UTF-8 text: the block is refused (NAK)
};

// Cuts a stream into blocks; holds at most one line and one block.
class BlockReader
{
public:
    using Sink = std::function<void(const Block &block)>;
    void feed(const char *bytes, int size, const Sink &sink);

private:
    void endLine(const Sink &sink);

    QByteArray m_line;
    bool m_lineTooLong = false;
    bool m_inBlock = false;
    Block m_block;
};

struct Request {
    enum class Kind {
        Ping,
        Dump,   // a known block without lines: send it whole
        Routes, // "output input"
        InputLabels,
        OutputLabels,
        Locks,   // "output O|U|F"
        Ignored, // a block this server does not know
        Invalid, // a known block with a bad line, or too large: NAK
    };
    Kind kind = Kind::Ignored;
    QString header;
    struct Entry {
        int port = 0;
        int input = 0; // Routes
        QString text;  // labels
        char lock = 0; // 'O', 'U' or 'F'
    };
    QVector<Entry> entries;
};

Request readRequest(const Block &block);

// Block headers.
extern const char *const PreambleHeader;
extern const char *const DeviceHeader;
extern const char *const InputLabelsHeader;
extern const char *const OutputLabelsHeader;
extern const char *const LocksHeader;
extern const char *const RoutingHeader;
extern const char *const EndPreludeHeader;

// One block: the header, its lines, a blank line (UTF-8, LF); control
// characters in a line become spaces.
QByteArray block(const char *header, const QStringList &lines);
QByteArray ack();
QByteArray nak();

} // namespace videohub
