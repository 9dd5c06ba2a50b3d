#include "tools/gateway/tsl.h"

namespace tsl
{

namespace
{

constexpr uchar Dle = 0xFE;
constexpr uchar Stx = 0x02;
constexpr int V5HeaderSize = 6;  // PBC, VER, FLAGS, SCREEN
constexpr int V5MessageHead = 6; // INDEX, CONTROL, LENGTH
constexpr quint8 FlagUtf16 = 0x01;
constexpr quint8 FlagScreenControl = 0x02;
constexpr quint16 ControlData = 0x8000;

quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

int tallyShift(TallyField field)
{
    switch (field) {
    case TallyField::Right:
        return 0;
    case TallyField::Text:
        return 2;
    case TallyField::Left:
        return 4;
    }
    return 2;
}

Packet malformed()
{
    return {};
}

Packet readV31(const QByteArray &datagram)
{
    Packet p;
    p.kind = Packet::Kind::V31;
    const auto *b = reinterpret_cast<const uchar *>(datagram.constData());
    for (int at = 0; at < datagram.size(); at += V31MessageSize) {
        DisplayMessage m;
        m.index = quint16(b[at] - 0x80);
        const bool tally1 = b[at + 1] & 0x01;
        const bool tally2 = b[at + 1] & 0x02;
        m.tally = tally1 && tally2 ? Tally::Amber
                  : tally1         ? Tally::Red
                  : tally2         ? Tally::Green
                                   : Tally::Off;
        m.text = QString::fromLatin1(datagram.constData() + at + 2, V31MessageSize - 2);
        p.messages.append(m);
    }
    return p;
}

bool isV31(const QByteArray &datagram)
{
    if (datagram.isEmpty() || datagram.size() % V31MessageSize != 0)
        return false;
    for (int at = 0; at < datagram.size(); at += V31MessageSize) {
        if (uchar(datagram[at]) < 0x80)
            return false;
    }
    return true;
}

bool isControl(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

Packet readV5(const QByteArray &packet, TallyField field)
{
    const int size = int(packet.size());
    if (size < V5HeaderSize || size > MaxPacketSize)
        return malformed();
    const auto *b = reinterpret_cast<const uchar *>(packet.constData());
    if (le16(b) != size - 2 || b[2] != 0)
        return malformed();
    Packet p;
    p.kind = Packet::Kind::V5;
    const quint8 flags = b[3];
    if (flags & FlagScreenControl)
        return p; // screen control data: nothing for a display
    const int shift = tallyShift(field);
    int at = V5HeaderSize;
    while (at < size) {
        if (size - at < V5MessageHead)
            return malformed();
        const quint16 index = le16(b + at);
        const quint16 control = le16(b + at + 2);
        const int length = le16(b + at + 4);
        at += V5MessageHead;
        if (length > size - at || ((flags & FlagUtf16) && length % 2 != 0))
            return malformed();
        if (!(control & ControlData)) {
            DisplayMessage m;
            m.index = index;
            m.tally = Tally((control >> shift) & 3);
            if (flags & FlagUtf16) {
                QString text(length / 2, Qt::Uninitialized);
                for (int i = 0; i < length / 2; ++i)
                    text[i] = QChar(le16(b + at + 2 * i));
                m.text = text;
            } else {
                m.text = QString::fromUtf8(packet.constData() + at, length);
            }
            p.messages.append(m);
        }
        at += length;
    }
    return p;
}

Packet readDatagram(const QByteArray &datagram, TallyField field)
{
    const int size = int(datagram.size());
    if (size > MaxPacketSize)
        return malformed();
    const auto *b = reinterpret_cast<const uchar *>(datagram.constData());
    if (size >= V5HeaderSize && le16(b) == size - 2 && b[2] == 0)
        return readV5(datagram, field);
    if (isV31(datagram))
        return readV31(datagram);
    return malformed();
}

QString umdLabel(const QString &text, int maxUnits)
{
    QString label = text;
    for (int i = 0; i < label.size(); ++i) {
        const char16_t u = label.at(i).unicode();
        const bool pairStart =
            QChar::isHighSurrogate(u) && i + 1 < label.size() && label.at(i + 1).isLowSurrogate();
        if (pairStart) {
            ++i;
            continue;
        }
        if (isControl(u) || QChar::isSurrogate(u))
            label[i] = QLatin1Char(' ');
    }
    int end = int(label.size());
    while (end > 0 && label.at(end - 1) == QLatin1Char(' '))
        --end;
    end = std::min(end, maxUnits);
    // A pair cut in two would leave a lone high surrogate.
    if (end > 0 && label.at(end - 1).isHighSurrogate())
        --end;
    return label.left(end);
}

void StreamReader::start()
{
    m_packet.clear();
    m_expected = 0;
    m_inPacket = true;
    m_garbage = false;
}

void StreamReader::drop()
{
    ++m_malformed;
    m_packet.clear();
    m_expected = 0;
    m_inPacket = false;
    m_garbage = true; // what follows up to the next DLE/STX belongs to this piece
}

void StreamReader::garbage()
{
    if (!m_garbage)
        ++m_malformed;
    m_garbage = true;
}

void StreamReader::feed(const char *data, int count, const Take &take)
{
    for (int i = 0; i < count; ++i) {
        const uchar c = uchar(data[i]);
        if (m_dle) {
            m_dle = false;
            if (c == Stx) {
                if (m_inPacket)
                    drop(); // cut short by the next packet
                start();
                continue;
            }
            if (c != Dle || !m_inPacket) {
                if (m_inPacket)
                    drop();
                else
                    garbage();
                continue;
            }
            // DLE DLE inside a packet: one data byte 0xFE.
        } else if (c == Dle) {
            m_dle = true;
            continue;
        } else if (!m_inPacket) {
            garbage();
            continue;
        }

        m_packet.append(char(c));
        if (m_packet.size() == 2) {
            m_expected = le16(reinterpret_cast<const uchar *>(m_packet.constData())) + 2;
            if (m_expected < V5HeaderSize || m_expected > MaxPacketSize) {
                drop();
                continue;
            }
        }
        if (m_packet.size() == m_expected) {
            const QByteArray packet = m_packet;
            m_packet.clear();
            m_expected = 0;
            m_inPacket = false;
            take(packet);
        }
    }
}

int StreamReader::takeMalformed()
{
    const int n = m_malformed;
    m_malformed = 0;
    return n;
}

} // namespace tsl
