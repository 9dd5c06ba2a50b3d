/*
 * Turns a received byte stream into requests and replies into bytes for the wire.
 * FrameReader::feed undoes the DLE doubling, endFrame checks count and checksum, and the data
 * bytes that remain go to readRequest, which decodes them by command. In the other direction
 * crosspoint, tallyDump, names, goDone and implementationReport build data bytes only, and these
 * must pass through frame before they are sent. The results of ack and nak are complete as they
 * are. Only FrameReader keeps state between calls.
 */
#include "tools/gateway/swp08frames.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace swp08
{

namespace
{

constexpr int Ports = 16;
// Matrix 1, level 1: high and low nibble of the matrix/level byte.
constexpr char MatrixLevel = 0x00;

// The data bytes each request has, command byte included.
struct RequestShape {
    Command command;
    int size;
};

// The sizes are exact, and readRequest relies on them for its fixed indexes. A new command needs a
// row here, a case in readRequest and, to be reported, an entry in the list of answered commands.
const RequestShape requestShapes[] = {
    {Interrogate, 4},         {Connect, 5},
    {TallyDumpRequest, 2},    {ImplementationRequest, 1},
    {AllSourceNames, 3},      {SingleSourceName, 5},
    {AllDestinationNames, 3}, {SingleDestinationName, 5},
    {ConnectOnGo, 6},         {Go, 3},
};

// The commands this router answers, for its implementation report.
const Command answered[] = {Interrogate,         Connect,
                            TallyDumpRequest,    ImplementationRequest,
                            AllSourceNames,      SingleSourceName,
                            AllDestinationNames, SingleDestinationName,
                            ConnectOnGo,         Go};

// Qt 5 has no QByteArray from a list of bytes.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (const int b : list)
        out.append(char(b));
    return out;
}

int nameChars(int code)
{
    // 0 marks an unknown length code; readRequest then leaves the request not known, which keeps a
    // zero divisor out of names.
    return code == 0 ? 4 : code == 1 ? 8 : code == 2 ? 12 : 0;
}

// Destination and source from the multiplier byte (bits 4-6: destination
// DIV 128, bits 0-2: source DIV 128) and their MOD 128 bytes.
int destinationOf(const QByteArray &d, int at)
{
    // A multiplier byte of 0x10 followed by 5 gives 1 * 128 + 5 = 133. The result can exceed the
    // router's ports, so readRequest checks the range.
    return ((uchar(d[at]) >> 4) & 0x07) * 128 + uchar(d[at + 1]);
}

int sourceOf(const QByteArray &d, int at, int sourceAt)
{
    // The source byte has its own index because the destination byte lies between it and the
    // shared multiplier.
    return (uchar(d[at]) & 0x07) * 128 + uchar(d[sourceAt]);
}

} // namespace

// The state and the partial body outlast the call, so a frame may arrive split at any byte, even
// between a DLE and its partner. Events reach the sink in stream order, during the call.
void FrameReader::feed(const char *bytes, int size, const Sink &sink)
{
    for (int i = 0; i < size; ++i) {
        const char c = bytes[i];
        switch (m_state) {
        case State::Idle:
            if (c == Dle)
                m_state = State::IdleDle;
            break;
        case State::IdleDle:
            m_state = State::Idle;
            if (c == Stx) {
                m_body.clear();
                m_overflow = false;
                m_state = State::Frame;
            } else if (c == AckByte || c == NakByte) {
                sink(Event{c == AckByte ? Event::Kind::Ack : Event::Kind::Nak, {}});
            } else if (c == Dle) {
                // The second DLE may itself open a sequence: after 10 10 02 a frame has begun.
                m_state = State::IdleDle;
            }
            break;
        case State::Frame:
            if (c == Dle) {
                m_state = State::FrameDle;
            } else if (m_body.size() < MaxDataBytes + 2) {
                m_body.append(c);
            } else {
                // The rest of an oversized frame is still consumed up to its DLE ETX, so it ends
                // as one Bad event instead of its tail being taken for bytes between frames.
                m_overflow = true;
            }
            break;
        case State::FrameDle:
            if (c == Dle) {
                // A doubled DLE is one body byte and counts once towards the limit, which is the
                // data bytes plus count and checksum.
                m_state = State::Frame;
                if (m_body.size() < MaxDataBytes + 2)
                    m_body.append(c);
                else
                    m_overflow = true;
            } else if (c == Etx) {
                m_state = State::Idle;
                endFrame(sink);
            } else if (c == Stx) {
                // A frame cut short by the next one.
                sink(Event{Event::Kind::Bad, {}});
                m_body.clear();
                m_overflow = false;
                m_state = State::Frame;
            } else {
                // A DLE followed by any other byte ends the frame; what follows is skipped until
                // the next DLE.
                sink(Event{Event::Kind::Bad, {}});
                m_state = State::Idle;
            }
            break;
        }
    }
}

void FrameReader::endFrame(const Sink &sink)
{
    const QByteArray body = std::exchange(m_body, QByteArray());
    int sum = 0;
    for (const char c : body)
        sum += uchar(c);
    const int count = body.size() - 2;
    // The test for count < 1 must come before body[count], since a body of fewer than two bytes
    // would give a negative index. Body 61 01 9E passes: count is 1, the byte at index 1 is 1, and
    // the sum 0x100 has a low byte of 0.
    if (m_overflow || count < 1 || uchar(body[count]) != count || (sum & 0xFF) != 0) {
        sink(Event{Event::Kind::Bad, {}});
        return;
    }
    sink(Event{Event::Kind::Message, body.left(count)});
}

// The data may hold at most MaxDataBytes, or the one-byte count wraps. For data 61 the sum with
// its count is 0x62, the checksum 0x9E, and the frame 10 02 61 01 9E 10 03.
QByteArray frame(const QByteArray &data)
{
    QByteArray body = data;
    body.append(char(data.size()));
    int sum = 0;
    for (const char c : std::as_const(body))
        sum += uchar(c);
    body.append(char(-sum & 0xFF));
    QByteArray out = bytes({Dle, Stx});
    // Doubling comes after the checksum, which covers the bytes undoubled. The count needs it too:
    // 16 data bytes make the count itself a DLE.
    for (const char c : std::as_const(body)) {
        out.append(c);
        if (c == Dle)
            out.append(Dle);
    }
    out.append(Dle);
    out.append(Etx);
    return out;
}

QByteArray ack()
{
    return bytes({Dle, AckByte});
}

QByteArray nak()
{
    return bytes({Dle, NakByte});
}

// Callers must look at `known` first: a rejected request may keep the default command,
// Interrogate, or carry numbers out of range.
Request readRequest(const QByteArray &d)
{
    Request r;
    if (d.isEmpty())
        return r;
    const RequestShape *shape = nullptr;
    for (const RequestShape &s : requestShapes) {
        if (uchar(d[0]) == s.command)
            shape = &s;
    }
    if (!shape || d.size() != shape->size)
        return r;
    r.command = shape->command;
    switch (r.command) {
    case Interrogate:
        r.destination = destinationOf(d, 2);
        r.known = d[1] == MatrixLevel && r.destination < Ports;
        break;
    case Connect:
    case ConnectOnGo:
        r.destination = destinationOf(d, 2);
        r.source = sourceOf(d, 2, 4);
        // Only ConnectOnGo has a sixth byte; a Connect ends at index 4.
        r.salvo = r.command == ConnectOnGo ? uchar(d[5]) : 0;
        r.known = d[1] == MatrixLevel && r.destination < Ports && r.source < Ports && r.salvo < 128;
        break;
    case TallyDumpRequest:
        r.known = d[1] == MatrixLevel;
        break;
    case ImplementationRequest:
        r.known = true;
        break;
    case AllSourceNames:
    case AllDestinationNames:
    case SingleSourceName:
    case SingleDestinationName:
        // The matrix in the high nibble; names are the same on every level.
        r.nameChars = nameChars(uchar(d[2]));
        // The single-name requests carry a 16-bit number, not the DIV/MOD 128 form. It is stored
        // as the destination even when it names a source.
        r.destination = d.size() == 5 ? uchar(d[3]) * 256 + uchar(d[4]) : 0;
        r.known = (uchar(d[1]) >> 4) == 0 && r.nameChars > 0 && r.destination < Ports;
        break;
    case Go:
        r.clear = d[1] == 1;
        r.salvo = uchar(d[2]);
        r.known = uchar(d[1]) <= 1 && r.salvo < 128;
        break;
    default:
        break;
    }
    return r;
}

// The inverse of destinationOf and sourceOf: Connected for destination 5 and source 3 is 04 00 00
// 05 03. The salvo is left out for commands other than ConnectOnGoAck.
QByteArray crosspoint(Command command, int destination, int source, int salvo)
{
    QByteArray d = bytes({command, MatrixLevel, ((destination / 128) << 4) | (source / 128),
                          destination % 128, source % 128});
    if (command == ConnectOnGoAck)
        d.append(char(salvo));
    return d;
}

QVector<QByteArray> tallyDump(const QVector<int> &sources)
{
    // Byte form: count, first destination, one source byte each.
    QByteArray d = bytes({TallyDumpBytes, MatrixLevel, int(sources.size()), 0});
    // A byte's position gives its destination, so an unknown source still takes its place, as 0.
    for (const int s : sources)
        d.append(char(s < 0 ? 0 : s));
    return {d};
}

QVector<QByteArray> names(Command reply, int chars, int first, const QStringList &list)
{
    // Six header bytes leave 122 for names: 30 of 4 characters, 15 of 8 or 10 of 12. Sixteen names
    // of 8 thus take two replies, the second starting at number first + 15.
    const int perReply = (MaxNamesData - 6) / chars;
    const int lengthCode = chars == 4 ? 0 : chars == 8 ? 1 : 2;
    QVector<QByteArray> out;
    for (int at = 0; at < list.size(); at += perReply) {
        const int count = int(std::min<qsizetype>(perReply, list.size() - at));
        const int number = first + at;
        QByteArray d = bytes({reply, 0, lengthCode, number / 256, number % 256, count});
        for (int i = at; i < at + count; ++i) {
            // Converted to Latin-1 before the cut, so that `chars` counts bytes. Each name must
            // fill exactly that width, as the reply carries no separators.
            QByteArray name = list[i].toLatin1().left(chars);
            for (char &c : name) {
                if (uchar(c) < 0x20 || uchar(c) == 0x7F)
                    c = ' ';
            }
            d += name.leftJustified(chars, ' ');
        }
        out.append(d);
    }
    return out;
}

QByteArray goDone(int status, int salvo)
{
    return bytes({GoDone, status, salvo});
}

QByteArray implementationReport()
{
    // Two zero bytes, then the command bytes this router answers.
    QByteArray d = bytes({ImplementationReport, 0, 0});
    for (const Command c : answered)
        d.append(char(c));
    return d;
}

} // namespace swp08
