/*
 * Turns option text into checked values. Numbers take their limits from one table and go through
 * parseNumber(); paths and addresses have their own readers. Refusals are thrown as ArgumentError,
 * which the bool overload catches and turns into an error string.
 */
#include "device/programoptions.h"

#include "device/commands.h"
#include "device/text.h"
#include "protocol/linkmonitor.h"

#include <array>

namespace
{

const std::array<NumberOptionRange, 5> numberOptions{{
    {NumberOption::DevicePort, 1, 65535},
    {NumberOption::LocalPort, 0, 65535},
    {NumberOption::ListenPort, 0, 65535},
    {NumberOption::HeartbeatMs, 0, LinkMonitor::MaxHeartbeatMs},
    {NumberOption::Baud, 1, 4000000},
}};

} // namespace

NumberOptionRange numberOptionRange(NumberOption option)
{
    for (const NumberOptionRange &r : numberOptions) {
        if (r.option == option)
            return r;
    }
    // An option without a row gets the range 0-0, so each new NumberOption needs one in the table.
    return {option, 0, 0};
}

int readNumberOption(NumberOption option, const QString &name, const QString &text)
{
    const NumberOptionRange r = numberOptionRange(option);
    return parseNumber(name, text, r.lo, r.hi);
}

bool readNumberOption(NumberOption option, const QString &name, const QString &text, int &value,
                      QString &error)
{
    try {
        // On a refusal the assignment is never reached, so value keeps what the caller had in it.
        value = readNumberOption(option, name, text);
        return true;
    } catch (const ArgumentError &e) {
        error = e.message;
        return false;
    }
}

QString readSerialPath(const QString &name, const QString &text)
{
    if (text.isEmpty())
        throw ArgumentError{
            QStringLiteral("%1: '' is no path (allowed: a serial device)").arg(name)};
    return text;
}

QHostAddress readDeviceAddress(const QString &name, const QString &text)
{
    const QHostAddress d(parseIpv4(name, text));
    if (d.isBroadcast() || d.isMulticast() || d == QHostAddress(QHostAddress::AnyIPv4))
        throw ArgumentError{QStringLiteral("%1: '%2' is not one device's address (allowed: a "
                                           "unicast IPv4 address)")
                                .arg(name, escapedText(text))};
    return d;
}
