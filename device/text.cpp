/*
 * Finds characters in a text that must not be sent, and escapes those that must not be printed as
 * they are. The check and the line escaping share one idea of a control character: those below
 * 0x20, DEL, and 0x80 to 0x9F. The JSON escaping works on UTF-8 bytes instead and looks only for
 * DEL and the upper group.
 */
#include "device/text.h"

namespace
{

bool isControl(uint c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString textFault(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isControl(c.unicode()))
            return QStringLiteral("holds the control character U+%1")
                .arg(
                    QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        // A proper pair is one character and is stepped over whole; otherwise its second half
        // would be reported as a lone surrogate in the next round.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("holds a lone UTF-16 surrogate");
    }
    return QString();
}

QString escapedText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const uint u = c.unicode();
        // The backslash is doubled so that a text holding a backslash and an n stays distinct from
        // one holding a line break.
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (isControl(u))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QByteArray escapeJsonControls(const QByteArray &json)
{
    // DEL is one byte; the C1 controls are C2 80 to C2 9F in UTF-8. Neither
    // byte sequence occurs inside another character's encoding.
    QByteArray out;
    out.reserve(json.size());
    for (int i = 0; i < json.size(); ++i) {
        const auto b = uchar(json.at(i));
        if (b == 0x7F) {
            out += "\\u007f";
        } else if (b == 0xC2 && i + 1 < json.size() && uchar(json.at(i + 1)) >= 0x80 &&
                   uchar(json.at(i + 1)) <= 0x9F) {
            out += "\\u00" + QByteArray::number(uchar(json.at(i + 1)), 16);
            ++i;
        } else {
            out += char(b);
        }
    }
    return out;
}

bool decodeArgument(const char *bytes, QString *text)
{
    // Bytes that are not UTF-8 decode to U+FFFD, which encodes differently.
    const QByteArray raw(bytes);
    *text = QString::fromUtf8(raw);
    // A U+FFFD that was really in the argument encodes back to the same bytes and is accepted.
    return text->toUtf8() == raw;
}
