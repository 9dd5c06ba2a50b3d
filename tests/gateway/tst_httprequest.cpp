// The HTTP request reader alone: what it takes, what it refuses and when,
// fed whole and byte by byte.
#include "tools/gateway/httprequest.h"

#include <QTest>

class TestHttpRequest : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void pipelined();
    void queryAndConnection();
};

namespace
{
constexpr int MaxBody = 64;

// Feeds `bytes` in pieces of `step`; returns the reader's last result.
HttpRequestReader::Result feed(HttpRequestReader &reader, QByteArray &buffer,
                               const QByteArray &bytes, int step)
{
    HttpRequestReader::Result result = HttpRequestReader::Result::NeedMore;
    for (int at = 0; at < bytes.size() && result == HttpRequestReader::Result::NeedMore;
         at += step) {
        buffer += bytes.mid(at, step);
        result = reader.read(buffer);
    }
    return result;
}
} // namespace

void TestHttpRequest::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << QByteArray("GET /api/v1/status HTTP/1.1\r\nHost: a\r\n\r\n")
                         << QByteArray("GET") << QByteArray("/api/v1/status") << QByteArray();
    QTest::newRow("POST with a body")
        << QByteArray("POST /api/v1/command?wait=0 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello")
        << QByteArray("POST") << QByteArray("/api/v1/command") << QByteArray("hello");
    QTest::newRow("empty lines before it, bare LF")
        << QByteArray("\r\n\nGET /x HTTP/1.0\nHost: a\n\n") << QByteArray("GET") << QByteArray("/x")
        << QByteArray();
    QTest::newRow("the longest body")
        << QByteArray("PUT /b HTTP/1.1\r\nContent-Length: 64\r\n\r\n") + QByteArray(MaxBody, 'x')
        << QByteArray("PUT") << QByteArray("/b") << QByteArray(MaxBody, 'x');
}

void TestHttpRequest::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    for (const int step : {int(bytes.size()), 1}) {
        HttpRequestReader reader(MaxBody);
        QByteArray buffer;
        QCOMPARE(feed(reader, buffer, bytes, step), HttpRequestReader::Result::Ready);
        QCOMPARE(reader.request().method, method);
        QCOMPARE(reader.request().path, path);
        QCOMPARE(reader.request().body, body);
        QVERIFY(buffer.isEmpty());
    }
}

void TestHttpRequest::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // Refused from the header alone: nothing of the body is needed.
    QTest::newRow("body too long")
        << QByteArray("POST /c HTTP/1.1\r\nContent-Length: 65\r\n\r\n") << 413;
    QTest::newRow("chunked") << QByteArray("POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                             << 411;
    QTest::newRow("two lengths")
        << QByteArray("POST /c HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n") << 400;
    QTest::newRow("a signed length")
        << QByteArray("POST /c HTTP/1.1\r\nContent-Length: +1\r\n\r\n") << 400;
    QTest::newRow("a folded line") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << 400;
    QTest::newRow("blank before the colon") << QByteArray("GET / HTTP/1.1\r\nA : b\r\n\r\n") << 400;
    QTest::newRow("a control in a value")
        << QByteArray("GET / HTTP/1.1\r\nA: b\x01\r\n\r\n") << 400;
    QTest::newRow("no path") << QByteArray("GET http://a/ HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("two blanks") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
    QTest::newRow("target too long") << "GET /" + QByteArray(9000, 'a') << 414;
    QTest::newRow("header too long")
        << "GET / HTTP/1.1\r\nA: " + QByteArray(HttpRequestReader::MaxHeaderBytes, 'a') << 431;
    QByteArray many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i <= HttpRequestReader::MaxHeaderFields; ++i)
        many += "A: b\r\n";
    QTest::newRow("too many fields") << many + "\r\n" << 431;
}

void TestHttpRequest::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    for (const int step : {int(bytes.size()), 1}) {
        HttpRequestReader reader(MaxBody);
        QByteArray buffer;
        QCOMPARE(feed(reader, buffer, bytes, step), HttpRequestReader::Result::Failed);
        QCOMPARE(reader.errorStatus(), status);
        QVERIFY(!reader.errorText().isEmpty());
        // Once failed, it stays failed.
        buffer += "GET / HTTP/1.1\r\n\r\n";
        QCOMPARE(reader.read(buffer), HttpRequestReader::Result::Failed);
    }
}

void TestHttpRequest::pipelined()
{
    // Two requests in one read: the second waits in the buffer.
    QByteArray buffer = "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nokGET /b HTTP/1.1\r\n\r\n";
    HttpRequestReader reader(MaxBody);
    QCOMPARE(reader.read(buffer), HttpRequestReader::Result::Ready);
    QCOMPARE(reader.request().body, QByteArray("ok"));
    reader.reset();
    QVERIFY(!reader.started());
    QCOMPARE(reader.read(buffer), HttpRequestReader::Result::Ready);
    QCOMPARE(reader.request().path, QByteArray("/b"));
    QVERIFY(reader.request().body.isEmpty());
}

void TestHttpRequest::queryAndConnection()
{
    QByteArray buffer = "GET /e?a=1&wait=0&b HTTP/1.0\r\nconnection: Keep-Alive\r\n\r\n";
    HttpRequestReader reader(MaxBody);
    QCOMPARE(reader.read(buffer), HttpRequestReader::Result::Ready);
    const HttpRequest &r = reader.request();
    QCOMPARE(r.queryValue("wait"), QByteArray("0"));
    QCOMPARE(r.queryValue("missing"), QByteArray());
    QCOMPARE(r.header("CONNECTION"), QByteArray("Keep-Alive"));
    QVERIFY(r.keepAlive());
    QCOMPARE(r.minorVersion, 0);

    buffer = "GET / HTTP/1.1\r\nConnection: close\r\n\r\n";
    reader.reset();
    QCOMPARE(reader.read(buffer), HttpRequestReader::Result::Ready);
    QVERIFY(!reader.request().keepAlive());
}

QTEST_APPLESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
