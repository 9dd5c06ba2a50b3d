#pragma once
// TSL UMD messages as tally systems and production switchers send them, read
// without sockets: v5.0 packets (UDP datagrams, or a byte stream wrapped in
// DLE/STX) and v3.1 datagrams of 18-byte messages.
//
// v5.0, 16-bit values little-endian:
//     PBC (byte count of the rest), VER (0), FLAGS, SCREEN,
//     then display messages: INDEX, CONTROL, LENGTH, TEXT (LENGTH bytes).
//     FLAGS bit 0: TEXT is UTF-16LE (else ASCII, read as UTF-8);
//     FLAGS bit 1: the packet carries screen control data, no display messages.
//     CONTROL bits 0-1 right tally, 2-3 text tally, 4-5 left tally
//     (0 off, 1 red, 2 green, 3 amber); bit 15: control data instead of text.
// v3.1: address + 0x80, control byte (tallies 1-4 in bits 0-3), 16 characters.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

namespace tsl
{

constexpr int MaxPacketSize = 2048;
constexpr int V31MessageSize = 18;

enum class Tally : quint8 { Off, Red, Green, Amber };

// Which of the three v5 tallies counts.
enum class TallyField { Right, Text, Left };

struct DisplayMessage {
    quint16 index = 0; // v5 INDEX or v3.1 address, as sent
    QString text;      // as sent, decoded
    Tally tally = Tally::Off;

    bool operator==(const DisplayMessage &o) const
    {
        return index == o.index && text == o.text && tally == o.tally;
    }
};

struct Packet {
    enum class Kind { V5, V31, Malformed };
    Kind kind = Kind::Malformed;
    QVector<DisplayMessage> messages;
};

// One UDP datagram: v5 when its first two bytes (PBC) equal its length - 2 and
// VER is 0; otherwise v3.1 when its length is a multiple of 18 and every
// message starts with a byte >= 0x80; otherwise (or when the v5 messages do
// not fill the packet exactly, or it is longer than 2048 bytes) malformed.
Packet readDatagram(const QByteArray &datagram, TallyField field);

// One whole v5 packet, PBC first (no DLE/STX, no stuffing).
Packet readV5(const QByteArray &packet, TallyField field);

// The label a display message gives a UMD: control characters and lone
// surrogates become spaces, trailing spaces go, and the first `maxUnits`
// UTF-16 code units remain, never half of a surrogate pair.
QString umdLabel(const QString &text, int maxUnits);

// A TSL v5 byte stream (TCP): every packet starts after DLE/STX (0xFE 0x02);
// a 0xFE inside a packet is sent twice. A packet ends when its PBC is
// complete, so it is handed on without waiting for the next one. Bytes
// outside packets, a packet cut short by the next DLE/STX, a DLE followed by
// anything else and a PBC out of range each count as one malformed piece.
// At most MaxPacketSize bytes are held, whatever arrives.
class StreamReader
{
public:
    using Take = std::function<void(const QByteArray &packet)>;

    void feed(const char *data, int count, const Take &take);
    // Malformed pieces since the last call.
    int takeMalformed();

private:
    void start();
    void drop();
    void garbage();

    QByteArray m_packet;
    int m_expected = 0; // packet size from its PBC, once read
    bool m_inPacket = false;
    bool m_dle = false;     // the previous byte was a DLE
    bool m_garbage = false; // within a run of bytes outside packets
    int m_malformed = 0;
};

} // namespace tsl
