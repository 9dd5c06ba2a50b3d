#pragma once
// One HTTP/1.x request read from a byte stream, without sockets: the request
// line, the header fields and a body of known length. Bounded before anything
// is kept: a request line or header block too long, a body announced too long
// or without a length (chunked) is refused as soon as its header shows it, so
// nothing of such a body is read.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;   // the target up to '?'
    QByteArray query;  // after '?', without it
    int minorVersion = 1;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first field of that name (case-insensitive), trimmed; empty when none.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // One query parameter's raw value; empty when absent.
    QByteArray queryValue(const QByteArray &name) const;
    // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with "keep-alive".
    bool keepAlive() const;
};

class HttpRequestReader
{
public:
    static constexpr int MaxTargetBytes = 8 * 1024;
    static constexpr int MaxHeaderBytes = 16 * 1024;
    static constexpr int MaxHeaderFields = 64;

    enum class Result { NeedMore, Ready, Failed };

    explicit HttpRequestReader(int maxBodyBytes) : m_maxBody(maxBodyBytes) {}

    // Takes what it uses from the front of `buffer`. Ready: request() holds a
    // whole request, the rest of `buffer` is the next one's. Failed:
    // errorStatus()/errorText() say why; the stream cannot be read further.
    Result read(QByteArray &buffer);
    const HttpRequest &request() const { return m_request; }
    // Ready for the next request on the same stream.
    void reset();
    // True once a request's first byte has come.
    bool started() const { return m_started; }

    int errorStatus() const { return m_errorStatus; }
    QString errorText() const { return m_errorText; }

private:
    Result fail(int status, const QString &text);
    Result parseHead(const QByteArray &head);

    int m_maxBody;
    HttpRequest m_request;
    bool m_started = false;
    bool m_headDone = false;
    qint64 m_bodyLength = 0;
    int m_scanFrom = 0;
    int m_errorStatus = 0;
    QString m_errorText;
};
