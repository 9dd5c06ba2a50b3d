// The gateway's control page as HTTP sees it: its files with their types and
// the Content-Security-Policy, the Host rule on loopback, and the login
// cookie that stands in for the token (refused without, accepted by the API
// and the event feed after, gone after logout), with lv4420-gateway and the
// simulator as processes on 127.0.0.1.

#include "gateway/gatewayfixture.h"
#include "support/simulator.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

constexpr int WaitMs = 5000;

// The status line of GET /api/v1/events with `cookie`.
QByteArray feedStatusLine(quint16 port, const QByteArray &cookie)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(WaitMs))
        return {};
    s.write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n");
    QByteArray head;
    while (!head.contains("\r\n") && s.waitForReadyRead(WaitMs))
        head += s.readAll();
    return head.left(head.indexOf("\r\n"));
}

} // namespace

class TestGatewayPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageFiles_data();
    void pageFiles();
    void layoutTables();
    void loginCookie();

private:
    SimProcess m_sim{QStringLiteral(SIM_PATH)};
    quint16 m_simPort = 0;
    QTemporaryDir m_dir;
    gw::Gateway m_open; // on loopback, no token
};

void TestGatewayPage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_sim.startOnLoopback(), m_sim.output().constData());
    m_simPort = m_sim.port();
    QVERIFY(m_open.start(m_simPort));
}

void TestGatewayPage::cleanupTestCase()
{
    m_open.stop();
    QVERIFY(m_sim.stop());
}

void TestGatewayPage::pageFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("page") << QByteArray("/") << QByteArray() << 200
                          << QByteArray("text/html; charset=utf-8");
    QTest::newRow("module") << QByteArray("/app.js") << QByteArray("localhost:8420") << 200
                            << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("style") << QByteArray("/style.css") << QByteArray() << 200
                           << QByteArray("text/css; charset=utf-8");
    QTest::newRow("tables") << QByteArray("/layouts.json") << QByteArray() << 200
                            << QByteArray("application/json");
    // Another name resolving to this host reaches nothing, the page neither.
    QTest::newRow("rebound host") << QByteArray("/") << QByteArray("rebound.example.com") << 403
                                  << QByteArray("application/json");
    QTest::newRow("no such file") << QByteArray("/app.js.bak") << QByteArray() << 404
                                  << QByteArray("application/json");
    QTest::newRow("climbing out") << QByteArray("/../web/app.js") << QByteArray() << 404
                                  << QByteArray("application/json");
    QTest::newRow("resource path")
        << QByteArray("/:/web/app.js") << QByteArray() << 404 << QByteArray("application/json");
}

void TestGatewayPage::pageFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, host);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    gw::Headers headers;
    if (!host.isEmpty())
        headers.append({"Host", host});
    const gw::HttpReply r = gw::http(m_open.httpPort(), "GET", path, {}, headers);
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Content-Type"), type);
    // Every answer forbids scripts, styles and connections of other origins,
    // inline script, framing; and no answer invites other origins in.
    const QByteArray csp = r.header("Content-Security-Policy");
    QVERIFY2(csp.contains("default-src 'none'") && csp.contains("script-src 'self'") &&
                 csp.contains("frame-ancestors 'none'"),
             csp.constData());
    QVERIFY(!csp.contains("unsafe"));
    QCOMPARE(r.header("X-Frame-Options"), QByteArray("DENY"));
    QVERIFY(r.header("Access-Control-Allow-Origin").isEmpty());
    if (status == 200)
        QVERIFY(!r.body.isEmpty());
}

void TestGatewayPage::layoutTables()
{
    // The tables the page draws from hold every one of the 36 layouts, each
    // with its windows once.
    const gw::HttpReply r = gw::http(m_open.httpPort(), "GET", "/layouts.json");
    QCOMPARE(r.status, 200);
    const QJsonObject tables = r.json();
    int codes = 0;
    for (const QJsonValue &f : tables.value(QStringLiteral("families")).toArray())
        codes += int(f.toObject().value(QStringLiteral("codes")).toArray().size());
    QCOMPARE(codes, 36);
    const QJsonArray layouts = tables.value(QStringLiteral("layouts")).toArray();
    QCOMPARE(layouts.size(), 36);
    for (const QJsonValue &v : layouts) {
        const QJsonObject layout = v.toObject();
        const int code = layout.value(QStringLiteral("code")).toInt();
        QSet<int> windows;
        int tiles = 0;
        for (const QJsonValue &c : layout.value(QStringLiteral("cells")).toArray()) {
            const QJsonObject cell = c.toObject();
            QVERIFY(cell.value(QStringLiteral("row")).toInt() +
                        cell.value(QStringLiteral("rowSpan")).toInt() <=
                    layout.value(QStringLiteral("rows")).toInt());
            if (cell.value(QStringLiteral("kind")).toString() != QLatin1String("tile"))
                continue;
            ++tiles;
            windows.insert(cell.value(QStringLiteral("window")).toInt());
        }
        QVERIFY2(windows.size() == tiles, qPrintable(QString::number(code)));
        const int expected = code <= 16 ? 1 : code / 10;
        QVERIFY2(tiles == expected, qPrintable(QStringLiteral("%1: %2").arg(code).arg(tiles)));
    }
    QCOMPARE(tables.value(QStringLiteral("colours")).toArray().size(), 16);
}

void TestGatewayPage::loginCookie()
{
    const QByteArray token("page-token-0123456789");
    const QString tokenFile = m_dir.filePath(QStringLiteral("token"));
    {
        QFile f(tokenFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(token + "\n");
    }
    gw::Gateway gateway;
    QVERIFY(gateway.start(m_simPort, {QStringLiteral("--token-file"), tokenFile}));
    const quint16 port = gateway.httpPort();
    const gw::Headers json{{"Content-Type", "application/json"}};

    // The page loads without the token, under any name; the API does not.
    QCOMPARE(gw::http(port, "GET", "/", {}, {{"Host", "gateway.studio:8420"}}).status, 200);
    QCOMPARE(gw::http(port, "GET", "/api/v1/status").status, 401);

    // A wrong token, a token outside JSON, a login by GET: no cookie.
    const gw::HttpReply wrong =
        gw::http(port, "POST", "/api/v1/login", R"({"token": "guess-0123456789"})", json);
    QCOMPARE(wrong.status, 401);
    QVERIFY(wrong.header("Set-Cookie").isEmpty());
    QCOMPARE(gw::http(port, "POST", "/api/v1/login", "token=" + token,
                      {{"Content-Type", "application/x-www-form-urlencoded"}})
                 .status,
             415);
    QCOMPARE(gw::http(port, "GET", "/api/v1/login").status, 405);

    const gw::HttpReply ok =
        gw::http(port, "POST", "/api/v1/login", R"({"token": ")" + token + R"("})", json);
    QCOMPARE(ok.status, 200);
    const QByteArray setCookie = ok.header("Set-Cookie");
    for (const char *attribute : {"HttpOnly", "SameSite=Strict", "Max-Age=", "Path=/"})
        QVERIFY2(setCookie.contains(attribute), setCookie.constData());
    QVERIFY(!setCookie.contains(token));
    const QByteArray cookie = setCookie.left(setCookie.indexOf(';'));

    // The cookie stands in for the token: status, a command, the event feed.
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {}, {{"Cookie", cookie}}).status, 200);
    QCOMPARE(
        gw::command(port, R"({"command": "layout", "args": [90]})", {{"Cookie", cookie}}).status,
        200);
    QCOMPARE(feedStatusLine(port, cookie), QByteArray("HTTP/1.1 200 OK"));
    // Among other cookies too; a forged one is refused.
    QCOMPARE(
        gw::http(port, "GET", "/api/v1/status", {}, {{"Cookie", "theme=dark; " + cookie}}).status,
        200);
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {},
                      {{"Cookie", "lv4420_session=" + QByteArray(43, 'A')}})
                 .status,
             401);

    // A form cannot log out (a page on another port of this host would send
    // the cookie with it); logout with the API's type ends the session.
    const QByteArray form = "application/x-www-form-urlencoded";
    QCOMPARE(gw::http(port, "POST", "/api/v1/logout", "x=1",
                      {{"Cookie", cookie}, {"Content-Type", form}})
                 .status,
             415);
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {}, {{"Cookie", cookie}}).status, 200);
    const gw::HttpReply out =
        gw::http(port, "POST", "/api/v1/logout", "{}", {{"Cookie", cookie}, json.first()});
    QCOMPARE(out.status, 200);
    QVERIFY(out.header("Set-Cookie").contains("Max-Age=0"));
    QCOMPARE(gw::http(port, "GET", "/api/v1/status", {}, {{"Cookie", cookie}}).status, 401);
    QCOMPARE(feedStatusLine(port, cookie), QByteArray("HTTP/1.1 401 Unauthorized"));
}

QTEST_GUILESS_MAIN(TestGatewayPage)
#include "tst_gatewaypage.moc"
