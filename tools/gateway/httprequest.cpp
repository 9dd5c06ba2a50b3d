/*
 * Parses HTTP/1.x requests out of a buffer that fills piece by piece. read() takes one request off
 * the front: it waits for the complete header block, has parseHead() check it and set the body
 * length, then waits for that many bytes. What follows the body stays in the buffer for the next
 * request, before which reset() must be called. A failure sticks, since reset() does not clear the
 * error status.
 */
#include "tools/gateway/httprequest.h"

#include <algorithm>
#include <optional>

namespace
{

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray &s)
{
    // An empty word must fail: a request line that starts with a space splits into an empty
    // method.
    if (s.isEmpty())
        return false;
    for (const char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// A field value may hold any byte but the controls (tab allowed).
bool isFieldValue(const QByteArray &s)
{
    for (const char c : s) {
        // Where char is signed, bytes from 0x80 up would be negative and count as controls without
        // this cast.
        const uchar u = uchar(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

// Where the header block ends (the index after its empty line), or -1.
int headEnd(const QByteArray &buffer, int from)
{
    // Takes both LF and CRLF line ends. In "A\r\n\r\n" the first line feed is at 2, so the result
    // is 5. A line feed whose successors have not arrived yet does not match.
    for (int i = int(buffer.indexOf('\n', from)); i >= 0; i = int(buffer.indexOf('\n', i + 1))) {
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n')
            return i + 2;
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

} // namespace

// The first field of that name wins. An absent field and an empty one look alike here; hasHeader()
// tells them apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HttpRequest::queryValue(const QByteArray &name) const
{
    // The first match wins and nothing is percent-decoded. "wait=0" gives "0", while a bare "wait"
    // gives an empty value, as does a missing one.
    for (const QByteArray &pair : query.split('&')) {
        const int eq = int(pair.indexOf('='));
        if ((eq < 0 ? pair : pair.left(eq)) == name)
            return eq < 0 ? QByteArray() : pair.mid(eq + 1);
    }
    return {};
}

bool HttpRequest::keepAlive() const
{
    const QByteArray connection = header("Connection").toLower();
    // HTTP/1.0 closes unless asked to stay open; 1.1 stays open unless asked to close.
    if (minorVersion == 0)
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

void HttpRequestReader::reset()
{
    m_request = HttpRequest();
    m_started = false;
    m_headDone = false;
    m_bodyLength = 0;
    // The next request begins at the front of the buffer, so the search must start there too.
    m_scanFrom = 0;
}

HttpRequestReader::Result HttpRequestReader::fail(int status, const QString &text)
{
    m_errorStatus = status;
    m_errorText = text;
    return Result::Failed;
}

HttpRequestReader::Result HttpRequestReader::read(QByteArray &buffer)
{
    if (m_errorStatus != 0)
        return Result::Failed;
    if (!m_headDone) {
        // Empty lines before a request are passed over.
        int skip = 0;
        // Once a request has begun its first byte is no line end, so later calls skip nothing and
        // m_scanFrom still fits the buffer.
        while (skip < buffer.size() && (buffer[skip] == '\r' || buffer[skip] == '\n'))
            ++skip;
        buffer.remove(0, skip);
        if (buffer.isEmpty())
            return Result::NeedMore;
        m_started = true;
        // Only what came since the last call is searched (a client sending a
        // byte at a time costs no more than one sending it all at once).
        const int end = headEnd(buffer, m_scanFrom);
        if (end < 0) {
            // Steps back two bytes because the end may arrive split: if 40 bytes end in "\n\r",
            // the search resumes at 38 and finds the "\n" that follows.
            m_scanFrom = std::max(0, int(buffer.size()) - 2);
            const int lineEnd = int(buffer.indexOf('\n'));
            // Refuses an endless first line before it is complete. The target is just part of that
            // line, hence the margin.
            if (lineEnd < 0 && buffer.size() > MaxTargetBytes + 32)
                return fail(414, QStringLiteral("the request target is too long"));
            if (buffer.size() > MaxHeaderBytes)
                return fail(431, QStringLiteral("the request's header is too long"));
            return Result::NeedMore;
        }
        // A header that arrives whole in one call never met the check above.
        if (end > MaxHeaderBytes)
            return fail(431, QStringLiteral("the request's header is too long"));
        const Result head = parseHead(buffer.left(end));
        buffer.remove(0, end);
        if (head == Result::Failed)
            return head;
        // Later calls for the same request go straight to the body.
        m_headDone = true;
    }
    // Without a Content-Length the length is 0, so the request is ready at once.
    if (buffer.size() < m_bodyLength)
        return Result::NeedMore;
    m_request.body = buffer.left(int(m_bodyLength));
    buffer.remove(0, int(m_bodyLength));
    return Result::Ready;
}

HttpRequestReader::Result HttpRequestReader::parseHead(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> words = lines.value(0).split(' ');
    // Words are split at single spaces, so "GET  / HTTP/1.1" with two spaces makes four words and
    // is refused.
    if (words.size() != 3 || !isToken(words[0]) || words[1].isEmpty())
        return fail(400, QStringLiteral("the request line is not 'METHOD /path HTTP/1.1'"));
    if (words[1].size() > MaxTargetBytes)
        return fail(414, QStringLiteral("the request target is too long"));
    if (!words[1].startsWith('/') || !isFieldValue(words[1]))
        return fail(400, QStringLiteral("the request target is not a path"));
    if (words[2] == "HTTP/1.1")
        m_request.minorVersion = 1;
    else if (words[2] == "HTTP/1.0")
        m_request.minorVersion = 0;
    else if (words[2].startsWith("HTTP/"))
        return fail(505, QStringLiteral("HTTP version not supported (allowed: HTTP/1.0, 1.1)"));
    else
        return fail(400, QStringLiteral("the request line is not 'METHOD /path HTTP/1.1'"));
    m_request.method = words[0];
    m_request.target = words[1];
    // "/api/v1/command?wait=0" becomes the path "/api/v1/command" and the query "wait=0". The path
    // is not decoded, so routes compare it as sent.
    const int q = int(words[1].indexOf('?'));
    m_request.path = q < 0 ? words[1] : words[1].left(q);
    m_request.query = q < 0 ? QByteArray() : words[1].mid(q + 1);

    std::optional<qint64> length;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The blank line that ends the header and the empty piece after the last line feed both
        // land here.
        if (line.isEmpty())
            continue;
        const int colon = int(line.indexOf(':'));
        // A folded line or a name with blanks before its colon is refused:
        // they are how requests are smuggled past proxies.
        if (colon <= 0 || !isToken(line.left(colon)))
            return fail(400, QStringLiteral("a header line is malformed"));
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return fail(400, QStringLiteral("a header value holds control characters"));
        if (m_request.headers.size() >= MaxHeaderFields)
            return fail(431, QStringLiteral("the request has too many header fields"));
        m_request.headers.append(qMakePair(line.left(colon), value));
    }
    // Body length comes from Content-Length alone, so a chunked body would be misread as further
    // requests.
    if (m_request.hasHeader("Transfer-Encoding"))
        return fail(411, QStringLiteral("Transfer-Encoding: not taken (allowed: a body with "
                                        "Content-Length, at most %1 bytes)")
                             .arg(m_maxBody));
    // Looks at every field, not just the first: 5 and 5 agree, 5 and 6 are refused.
    for (const auto &h : std::as_const(m_request.headers)) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        // Eighteen digits fit a qint64, so the conversion cannot overflow. The digit check also
        // refuses "+5", which toLongLong() would accept.
        bool ok = !h.second.isEmpty() && h.second.size() <= 18;
        for (const char c : h.second)
            ok = ok && c >= '0' && c <= '9';
        const qint64 n = ok ? h.second.toLongLong(&ok) : -1;
        if (!ok || (length && *length != n))
            return fail(400, QStringLiteral("Content-Length: not one number"));
        length = n;
    }
    // Decided from the header alone, before the body is waited for.
    if (length && *length > m_maxBody)
        return fail(413,
                    QStringLiteral("body: too long (allowed: at most %1 bytes)").arg(m_maxBody));
    m_bodyLength = length.value_or(0);
    return Result::Ready;
}
