#include "link/ipv4.h"

#include <QCoreApplication>
#include <QStringList>

namespace lv
{

QString ipv4Form()
{
    return QStringLiteral("a.b.c.d with numbers 0-255");
}

std::optional<quint32> parseIpv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        int octet = 0;
        for (const QChar c : part) {
            // ASCII digits only: QChar::isDigit would take other scripts' digits.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            octet = octet * 10 + (c.unicode() - '0');
        }
        if (octet > 255)
            return std::nullopt;
        value = (value << 8) | quint32(octet);
    }
    return value;
}

QHostAddress ipv4Address(const QString &text)
{
    const std::optional<quint32> value = parseIpv4(text);
    return value ? QHostAddress(*value) : QHostAddress();
}

QString staticIpProblem(quint32 address, quint32 mask, quint32 gateway)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("SetWidget", text); };
    if (address == 0)
        return tr("The IP address 0.0.0.0 is not a host address.");
    if (address == 0xFFFFFFFFu)
        return tr("The IP address 255.255.255.255 is not a host address.");
    if ((address >> 28) == 0xE)
        return tr("The IP address is a multicast address.");
    if ((address >> 24) == 127)
        return tr("The IP address is a loopback address.");
    // Contiguous ones from the top: the inverted mask plus one is a power of two.
    const quint32 hostBits = ~mask;
    if (mask == 0 || (hostBits & (hostBits + 1)) != 0)
        return tr("The subnet mask must be ones followed by zeros, such as 255.255.255.0.");
    // Subnets of one or two addresses (/31, /32) have no network or broadcast address.
    if (hostBits > 1 && ((address & hostBits) == 0 || (address & hostBits) == hostBits))
        return tr("The IP address is the network or broadcast address of its subnet.");
    if ((gateway & mask) != (address & mask))
        return tr("The gateway is not in the subnet of the IP address.");
    if (gateway == address)
        return tr("The gateway is the device's own address.");
    if (hostBits > 1 && ((gateway & hostBits) == 0 || (gateway & hostBits) == hostBits))
        return tr("The gateway is the network or broadcast address of the subnet.");
    return QString();
}

QString staticIpProblem(const QString &address, const QString &mask, const QString &gateway)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("SetWidget", text); };
    const std::optional<quint32> a = parseIpv4(address);
    if (!a)
        return tr("The IP address is not of the form a.b.c.d (numbers 0-255).");
    const std::optional<quint32> m = parseIpv4(mask);
    if (!m)
        return tr("The subnet mask is not of the form a.b.c.d (numbers 0-255).");
    const std::optional<quint32> g = parseIpv4(gateway);
    if (!g)
        return tr("The gateway is not of the form a.b.c.d (numbers 0-255).");
    return staticIpProblem(*a, *m, *g);
}

QByteArray dottedOctets(const QString &text)
{
    QByteArray out(4, '\0');
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        out[i] = char(parts.at(i).trimmed().toInt() & 0xFF);
    return out;
}

} // namespace lv
