#pragma once
// SW-P-08 without sockets: the frames (DLE STX, data, byte count, checksum,
// DLE ETX; every DLE in data, count or checksum sent twice; DLE ACK and
// DLE NAK), and the messages this router reads and writes. The byte count
// counts the data bytes; the checksum is the two's complement of the sum
// of data and count. Matrix 1, level 1 is 0 on the wire, as are
// destination and source 1.

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <functional>

namespace swp08
{

constexpr char Dle = 0x10;
constexpr char Stx = 0x02;
constexpr char Etx = 0x03;
constexpr char AckByte = 0x06;
constexpr char NakByte = 0x15;
// Data bytes a frame may carry (the byte count is one byte).
constexpr int MaxDataBytes = 255;
// Data bytes of a names reply at the most.
constexpr int MaxNamesData = 128;

enum Command : quint8 {
    Interrogate = 0x01,
    Connect = 0x02,
    Tally = 0x03,
    Connected = 0x04,
    TallyDumpRequest = 0x15,
    TallyDumpBytes = 0x16,
    TallyDumpWords = 0x17,
    ImplementationRequest = 0x61,
    ImplementationReport = 0x62,
    AllSourceNames = 0x64,
    SingleSourceName = 0x65,
    AllDestinationNames = 0x66,
    SingleDestinationName = 0x67,
    SourceNames = 0x6A,
    DestinationNames = 0x6B,
    ConnectOnGo = 0x78,
    Go = 0x79,
    ConnectOnGoAck = 0x7A,
    GoDone = 0x7B,
};

// Cuts a byte stream into frames; holds at most one frame's bytes.
class FrameReader
{
public:
    struct Event {
        enum class Kind { Message, Bad, Ack, Nak };
        Kind kind = Kind::Bad;
        QByteArray data; // Message: the data bytes, command byte first
    };
    using Sink = std::function<void(const Event &event)>;
    void feed(const char *bytes, int size, const Sink &sink);

private:
    enum class State { Idle, IdleDle, Frame, FrameDle };
    void endFrame(const Sink &sink);

    State m_state = State::Idle;
    QByteArray m_body; // data, count, checksum
    bool m_overflow = false;
};

QByteArray frame(const QByteArray &data);
QByteArray ack();
QByteArray nak();

// A request this router answers; anything else (another command, a wrong
// length, another matrix or level) is `known` false.
struct Request {
    bool known = false;
    Command command = Interrogate;
    int destination = 0;
    int source = 0;
    int nameChars = 8;  // names: 4, 8 or 12
    int salvo = 0;      // 0-127
    bool clear = false; // Go: clear the salvo instead of setting it
};
Request readRequest(const QByteArray &data);

// Tally, Connected or ConnectOnGoAck (with `salvo`) for one crosspoint.
QByteArray crosspoint(Command command, int destination, int source, int salvo = 0);
// Tally dumps from destination 0: one source per destination (-1: none known).
QVector<QByteArray> tallyDump(const QVector<int> &sources);
// Names replies (SourceNames or DestinationNames) from `first` on, each of
// at most MaxNamesData data bytes; names are cut or padded to `chars`
// Latin-1 characters.
QVector<QByteArray> names(Command reply, int chars, int first, const QStringList &names);
QByteArray goDone(int status, int salvo); // 0 set, 1 cleared, 2 nothing stored
QByteArray implementationReport();

} // namespace swp08
