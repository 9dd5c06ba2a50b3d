#pragma once
// TSL UMD packets built the way senders build them, for the gateway's tests
// and benchmark.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace tslpackets
{

struct V5Message {
    quint16 index;
    quint16 control; // tallies: right bits 0-1, text 2-3, left 4-5
    QString text;
};

inline void putLe16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// A v5.0 packet; FLAGS bit 0 sends the texts as UTF-16LE.
inline QByteArray v5(const QVector<V5Message> &messages, quint8 flags = 0)
{
    QByteArray rest;
    rest.append(char(0)); // VER
    rest.append(char(flags));
    putLe16(rest, 0); // SCREEN
    for (const V5Message &m : messages) {
        QByteArray text;
        if (flags & 1) {
            for (const QChar c : m.text)
                putLe16(text, c.unicode());
        } else {
            text = m.text.toUtf8();
        }
        putLe16(rest, m.index);
        putLe16(rest, m.control);
        putLe16(rest, int(text.size()));
        rest += text;
    }
    QByteArray packet;
    putLe16(packet, int(rest.size()));
    return packet + rest;
}

// The text tally (bits 2-3): 1 red, 2 green, 3 amber.
inline quint16 textTally(int tally)
{
    return quint16(tally << 2);
}

// One 18-byte v3.1 message; the text is padded with spaces to 16 characters.
inline QByteArray v31(int address, quint8 control, const QByteArray &text)
{
    QByteArray m;
    m.append(char(0x80 + address));
    m.append(char(control));
    m += text.leftJustified(16, ' ', true);
    return m;
}

// A packet for a TCP stream: DLE/STX, then the packet with each 0xFE doubled.
inline QByteArray stuffed(const QByteArray &packet)
{
    QByteArray out("\xFE\x02", 2);
    for (const char c : packet) {
        out.append(c);
        if (uchar(c) == 0xFE)
            out.append(c);
    }
    return out;
}

} // namespace tslpackets
