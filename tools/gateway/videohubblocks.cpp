/*
 * Turns client bytes into requests and the server's answers into bytes. feed() gathers bytes into
 * m_line, endLine() moves finished lines into m_block, and the blank line hands that block to the
 * sink. readRequest() then gives a whole block its meaning from blockKinds and keeps nothing
 * between calls, while block(), ack() and nak() build the other direction. A reader holds its
 * partial line and block from one feed() to the next, so two streams must not share one.
 */
#include "tools/gateway/videohubblocks.h"

#include <utility>

namespace videohub
{

const char *const PreambleHeader = "PROTOCOL PREAMBLE:";
const char *const DeviceHeader = "VIDEOHUB DEVICE:";
const char *const InputLabelsHeader = "INPUT LABELS:";
const char *const OutputLabelsHeader = "OUTPUT LABELS:";
const char *const LocksHeader = "VIDEO OUTPUT LOCKS:";
const char *const RoutingHeader = "VIDEO OUTPUT ROUTING:";
const char *const EndPreludeHeader = "END PRELUDE:";

namespace
{

// What a block's lines are, by its header.
struct BlockKind {
    const char *header;
    Request::Kind withLines;
    bool dumpable; // a block without lines asks for it
};

// A header found in no row is read as Ignored. PING: is not dumpable, so without lines it stays a
// Ping instead of becoming a Dump.
const BlockKind blockKinds[] = {
    {"PING:", Request::Kind::Ping, false},
    {DeviceHeader, Request::Kind::Ignored, true},
    {InputLabelsHeader, Request::Kind::InputLabels, true},
    {OutputLabelsHeader, Request::Kind::OutputLabels, true},
    {LocksHeader, Request::Kind::Locks, true},
    {RoutingHeader, Request::Kind::Routes, true},
};

// A port number: decimal digits only, 0-15.
bool readPort(const QString &text, int *port)
{
    // Three digits at most keep toInt() far from overflow. Leading zeros pass: "007" is port 7,
    // while "16" and "0001" are refused.
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *port = text.toInt();
    return *port < Ports;
}

} // namespace

void BlockReader::feed(const char *bytes, int size, const Sink &sink)
{
    for (int i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            endLine(sink);
            continue;
        }
        if (m_lineTooLong)
            continue;
        // Checked before the append, so a line of exactly 1024 bytes passes and byte 1025 trips
        // the limit. A CR before the LF counts as one of the bytes.
        if (m_line.size() >= MaxLineBytes) {
            // The rest of the line is dropped; the block is refused.
            m_lineTooLong = true;
            m_line.clear();
            continue;
        }
        m_line.append(c);
    }
}

void BlockReader::endLine(const Sink &sink)
{
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    // An overlong line arrives with m_line already emptied; without this flag it would pass for
    // the blank line that ends a block.
    const bool tooLong = std::exchange(m_lineTooLong, false);
    const QByteArray line = std::exchange(m_line, QByteArray());
    if (line.isEmpty() && !tooLong) {
        // Blank lines between blocks are skipped. m_block is already reset when the sink runs.
        if (m_inBlock)
            sink(std::exchange(m_block, Block()));
        m_inBlock = false;
        return;
    }
    if (!m_inBlock) {
        m_inBlock = true;
        m_block.header = QString::fromUtf8(line);
        // An overlong header is stored as an empty one, matches no row of blockKinds and so ends
        // as Ignored, not as Invalid.
        m_block.tooLarge = tooLong;
        return;
    }
    // The 65th line trips this. tooLarge stays set until the blank line, so later lines are
    // dropped and not gathered anew.
    if (tooLong || m_block.lines.size() >= MaxBlockLines) {
        m_block.tooLarge = true;
        m_block.lines.clear();
        return;
    }
    if (!m_block.tooLarge) {
        // Read leniently, a broken sequence would become U+FFFD and be
        // stored as if sent: such a line is marked, and its block refused.
        const QString text = QString::fromUtf8(line);
        if (text.toUtf8() != line)
            m_block.notUtf8 = true;
        m_block.lines.append(text);
    }
}

Request readRequest(const Block &b)
{
    Request r;
    r.header = b.header;
    const BlockKind *kind = nullptr;
    for (const BlockKind &k : blockKinds) {
        if (b.header == QLatin1String(k.header))
            kind = &k;
    }
    // Settled before the size and UTF-8 checks: an unknown block stays Ignored even when it is
    // damaged.
    if (!kind)
        return r; // Ignored
    if (b.tooLarge || b.notUtf8) {
        r.kind = Request::Kind::Invalid;
        return r;
    }
    if (b.lines.isEmpty()) {
        r.kind = kind->dumpable ? Request::Kind::Dump : kind->withLines;
        return r;
    }
    r.kind = kind->withLines;
    if (r.kind == Request::Kind::Ping || r.kind == Request::Kind::Ignored)
        return r; // lines of a ping or a device block mean nothing here
    for (const QString &line : b.lines) {
        // Only the first space splits, so a label may hold more of them: "3 Cam 1" is port 3 with
        // the text "Cam 1".
        const int space = int(line.indexOf(QLatin1Char(' ')));
        Request::Entry e;
        if (space < 0 || !readPort(line.left(space), &e.port)) {
            // One bad line refuses the block, and the entries read so far go too, so a caller
            // cannot apply half of it.
            r.kind = Request::Kind::Invalid;
            r.entries.clear();
            return r;
        }
        const QString rest = line.mid(space + 1);
        bool ok = true;
        switch (r.kind) {
        case Request::Kind::Routes:
            ok = readPort(rest, &e.input);
            break;
        case Request::Kind::Locks:
            // The size test is needed because contains() looks for a substring: "OU" would match
            // as well.
            ok = rest.size() == 1 && QStringLiteral("OUF").contains(rest);
            e.lock = ok ? char(rest.at(0).unicode()) : 0;
            break;
        default:
            e.text = rest;
            break;
        }
        if (!ok) {
            r.kind = Request::Kind::Invalid;
            r.entries.clear();
            return r;
        }
        r.entries.append(e);
    }
    return r;
}

QByteArray block(const char *header, const QStringList &lines)
{
    QByteArray out(header);
    out += '\n';
    for (QString line : lines) {
        // A name the device reports could hold a line break: never a line of its own.
        for (QChar &c : line) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char(' ');
        }
        out += line.toUtf8() + '\n';
    }
    out += '\n';
    return out;
}

QByteArray ack()
{
    return QByteArrayLiteral("ACK\n\n");
}

QByteArray nak()
{
    return QByteArrayLiteral("NAK\n\n");
}

} // namespace videohub
