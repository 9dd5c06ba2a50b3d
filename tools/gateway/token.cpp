/*
 * Reads the gateway's token from a file and judges two request headers: whether an authorization
 * value carries that token, and whether a Host value names this machine. The functions share no
 * state; the caller keeps the token from readToken and hands it to bearerMatches.
 */
#include "tools/gateway/token.h"

#include "device/text.h"
#include "link/ipv4.h"

#include "tools/gateway/smallfile.h"

#include <QCryptographicHash>

namespace
{

// A token is one short line; a file larger than this is not a token file.
constexpr qint64 MaxTokenFileBytes = 64 * 1024;

} // namespace

QByteArray readToken(const QString &path, QString *error)
{
    QString fault;
    const std::optional<QByteArray> read = readSmallFile(path, MaxTokenFileBytes, &fault);
    if (!read) {
        *error = QStringLiteral("%1 (allowed: a readable file holding the token on its first "
                                "line)")
                     .arg(fault);
        return {};
    }
    QByteArray line = *read;
    // Without a line feed the whole file is the line.
    const int end = int(line.indexOf('\n'));
    if (end >= 0)
        line.truncate(end);
    // Drops the rest of a CRLF ending; any other carriage return fails the control character test
    // below.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() < MinTokenLength) {
        *error = QStringLiteral("the first line of '%1' has %2 characters (allowed: a token of at "
                                "least %3 characters)")
                     .arg(escapedText(path))
                     .arg(line.size())
                     .arg(MinTokenLength);
        return {};
    }
    for (const char c : line) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and
        // being refused where char is signed.
        if (uchar(c) <= 0x20 || uchar(c) == 0x7F) {
            *error = QStringLiteral("the token in '%1' holds a space or a control character "
                                    "(allowed: printable characters without spaces)")
                         .arg(escapedText(path));
            return {};
        }
    }
    return line;
}

bool bearerMatches(const QByteArray &authorization, const QByteArray &token)
{
    static const QByteArray scheme("bearer ");
    const bool schemeOk = authorization.left(scheme.size()).toLower() == scheme;
    const QByteArray presented = authorization.mid(scheme.size()).trimmed();
    // Both digests are 32 bytes, so the loop needs no length check, and it runs to the end
    // wherever the first difference lies.
    const QByteArray a = QCryptographicHash::hash(presented, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(token, QCryptographicHash::Sha256);
    uchar difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= uchar(a[i] ^ b[i]);
    // Without the last test an empty token would match a header with nothing after the scheme.
    return schemeOk && difference == 0 && !token.isEmpty();
}

namespace
{

// The host part of a Host header: "127.0.0.1:8420", "[::1]:8420", "localhost".
QString hostName(const QByteArray &header)
{
    const QString h = QString::fromLatin1(header).trimmed();
    if (h.startsWith(QLatin1Char('['))) {
        const int end = int(h.indexOf(QLatin1Char(']')));
        // For "[::1]:8420" the bracket is at index 4, and mid(1, 3) gives "::1".
        return end < 0 ? h : h.mid(1, end - 1);
    }
    const int colon = int(h.lastIndexOf(QLatin1Char(':')));
    return colon < 0 ? h : h.left(colon);
}

} // namespace

bool isLoopbackHost(const QByteArray &hostHeader)
{
    const QString host = hostName(hostHeader);
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("::1"))
        return true;
    const std::optional<quint32> v4 = lv::parseIpv4(host);
    return v4 && (*v4 >> 24) == 127;
}
