#pragma once
// IPv4 addresses as a person types them: four decimal numbers 0-255 joined by
// dots, nothing else. A leading zero is decimal ("010" is ten), never octal,
// and no text is ever read as some fallback address.

#include <QHostAddress>
#include <QString>
#include <optional>

namespace lv
{

// The form accepted, for messages: "a.b.c.d with numbers 0-255".
QString ipv4Form();

// The address as a 32-bit number (first octet highest), or nullopt.
std::optional<quint32> parseIpv4(const QString &text);

// The same, as a QHostAddress built from the number; a null address for
// anything that is not dotted decimal.
QHostAddress ipv4Address(const QString &text);

// Why static IP settings cannot work, or an empty text when they can: the
// host address must not be 0.0.0.0, 255.255.255.255, multicast or loopback;
// the mask's ones must be contiguous from the top; the gateway must lie in
// the address's subnet (and not be its network or broadcast address).
QString staticIpProblem(quint32 address, quint32 mask, quint32 gateway);

// The same for three typed texts; also names a text that is no address.
QString staticIpProblem(const QString &address, const QString &mask, const QString &gateway);

// The twelve address bytes of the device's IP settings command are made from
// the settings texts by this rule, not by parseIpv4: each of the first four
// dot-separated parts is read as a decimal number of which the low 8 bits
// count, and a missing, empty or non-numeric part gives 0. For an address
// parseIpv4 accepts, both give the same four octets.
QByteArray dottedOctets(const QString &text);

} // namespace lv
