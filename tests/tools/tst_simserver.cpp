// The simulator's server: frames behind noise over UDP and the serial line,
// replies that wait for room on a full line, and the program's own options.

#include "link/frame.h"
#include "link/framereader.h"
#include "protocol/frames.h"
#include "support/readnotification.h"
#include "device/devicemodel.h"
#include "tools/sim/simserver.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{

const QByteArray FalseHeader("\xA5\x6C\x20\x04", 4); // promises 1056 bytes

QByteArray readAllRequest(uchar iface)
{
    return lv::makeFrame(0xA1, 0xFF, iface, 0x32, {});
}

// A serial client on the simulator's pseudo-terminal, reading frames.
class SerialClient
{
public:
    explicit SerialClient(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~SerialClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SerialClient(const SerialClient &) = delete;
    SerialClient &operator=(const SerialClient &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Queues bytes to send; pump() writes what the line takes.
    void send(const QByteArray &bytes) { m_out += bytes; }

    // Writes and reads what the line allows now; true when all is sent.
    bool pump(bool read = true)
    {
        while (!m_out.isEmpty()) {
            const ssize_t n = ::write(m_fd, m_out.constData(), size_t(m_out.size()));
            if (n <= 0)
                break;
            m_out.remove(0, int(n));
        }
        if (read) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
                bytes += int(n);
                m_reader.collect(buf, int(n), [this](const QByteArray &f) { frames << f; });
            }
        }
        return m_out.isEmpty();
    }
    int pending() const { return m_reader.pending(); }

    QList<QByteArray> frames;
    int bytes = 0;

private:
    int m_fd = -1;
    QByteArray m_out;
    FrameReader m_reader;
};

struct Run {
    int code = -1; // exit code; -1 for a simulator that was still serving
    QByteArray out;
    QByteArray err;
};

// Runs the simulator with `args`. One that serves is stopped once it has
// said where it listens.
Run runSim(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(SIM_PATH), args);
    Run r;
    if (!p.waitForStarted(5000))
        return r;
    QElapsedTimer t;
    t.start();
    while (!p.waitForFinished(50) && t.elapsed() < 5000) {
        r.out += p.readAllStandardOutput();
        if (r.out.contains('\n') || p.state() != QProcess::Running)
            break;
    }
    r.out += p.readAllStandardOutput();
    if (p.state() == QProcess::Running) {
        p.kill();
        p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.code = p.exitCode();
    }
    r.out += p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TstSimServer : public QObject
{
    Q_OBJECT

private slots:
    void udpFrameBehindFalseHeader();
    void udpProbeAfterBursts_data();
    void udpProbeAfterBursts();
    void serialFrameBehindFalseHeader();
    void serialRepliesWaitForRoom();
    void serialBacklogIsBounded();
    void unreadRepliesAreDropped();
    void bindAddress_data();
    void bindAddress();
    void version();
};

void TstSimServer::udpFrameBehindFalseHeader()
{
    // One datagram: a false header, then a read-all. The request is answered;
    // the four bytes are reported as noise.
    DeviceModel state;
    SimServer server(state);
    QStringList log;
    server.setLog([&](const QString &line) { log << line; });
    QVERIFY(server.listen(QHostAddress("127.0.0.1"), 0, nullptr));
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress("127.0.0.2"), 0));
    client.writeDatagram(FalseHeader + readAllRequest(1), QHostAddress("127.0.0.1"), server.port());
    QTRY_VERIFY(client.hasPendingDatagrams());
    QCOMPARE(client.receiveDatagram().data(), state.statusFrame(1));
    QVERIFY2(log.filter("4 bytes without a frame").size() == 1, qPrintable(log.join('\n')));
}

void TstSimServer::udpProbeAfterBursts_data()
{
    QTest::addColumn<bool>("staleNotification");
    QTest::addColumn<int>("bursts");
    QTest::newRow("four bursts of 1000") << false << 4;
    QTest::newRow("a notification that finds nothing") << true << 0;
    QTest::newRow("nothing found, then bursts") << true << 4;
}

void TstSimServer::udpProbeAfterBursts()
{
    // Far more commands than the socket holds, then one more: the last one
    // is read and applied, whatever was lost before it.
    QFETCH(bool, staleNotification);
    QFETCH(int, bursts);
    DeviceModel state;
    SimServer server(state);
    server.setLog([](const QString &) {});
    QVERIFY(server.listen(QHostAddress("127.0.0.1"), 0, nullptr));
    if (staleNotification) {
        QUdpSocket *socket = server.findChild<QUdpSocket *>();
        QVERIFY(socket && notifyRead(*socket));
    }
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress("127.0.0.1"), 0));
    lv::FrameTarget target;
    const QByteArray layout1 = lv::frames::layoutMode(target, 1);
    for (int i = 0; i < bursts * 1000; ++i)
        client.writeDatagram(layout1, QHostAddress("127.0.0.1"), server.port());
    QTest::qWait(50);
    client.writeDatagram(lv::frames::layoutMode(target, 42), QHostAddress("127.0.0.1"),
                         server.port());
    QTRY_COMPARE_WITH_TIMEOUT(int(state.status().layoutModeCode), 42, 10000);
}

void TstSimServer::serialFrameBehindFalseHeader()
{
    // On the line, a read-all right behind a false header is answered at
    // once, not held until the next client's bytes reset the line.
    DeviceModel state;
    SimServer server(state);
    QString path;
    QVERIFY(server.openSerial(&path, nullptr));
    SerialClient client(path);
    QVERIFY(client.isOpen());
    client.send(FalseHeader + readAllRequest(0));
    QTRY_VERIFY(client.pump() && client.frames.size() == 1);
    QCOMPARE(client.frames.at(0), state.statusFrame(0));
}

void TstSimServer::serialRepliesWaitForRoom()
{
    // A hundred read-alls at once, read only afterwards: far more than the
    // line's buffer holds. Every reply arrives whole, and nothing else.
    DeviceModel state;
    SimServer server(state);
    int handled = 0;
    server.setLog([&](const QString &line) { handled += line.contains(" -> ") ? 1 : 0; });
    QString path;
    QVERIFY(server.openSerial(&path, nullptr));
    SerialClient client(path);
    QVERIFY(client.isOpen());
    const int requests = 100;
    for (int i = 0; i < requests; ++i)
        client.send(readAllRequest(0));
    QTRY_VERIFY(client.pump(false) && handled == requests);
    QVERIFY(server.serialBacklog() > 0);

    QTRY_COMPARE_WITH_TIMEOUT((client.pump(), int(client.frames.size())), requests, 10000);
    for (const QByteArray &f : client.frames)
        QCOMPARE(f, state.statusFrame(0));
    QCOMPARE(client.bytes, requests * int(state.statusFrame(0).size()));
    QCOMPARE(server.serialBacklog(), 0);
}

void TstSimServer::serialBacklogIsBounded()
{
    // A client that never reads: the waiting replies stay within the limit,
    // the ones beyond it are dropped whole, and the line works on afterwards.
    DeviceModel state;
    SimServer server(state);
    const int reply = int(state.statusFrame(0).size());
    int handled = 0;
    int dropped = 0;
    server.setLog([&](const QString &line) {
        handled += line.contains(" -> ") ? 1 : 0;
        dropped += line.contains("line full") ? 1 : 0;
        // Should the machine be slow enough for the line to count as unread:
        const QRegularExpressionMatch m =
            QRegularExpression("(\\d+) bytes of replies dropped").match(line);
        if (m.hasMatch())
            dropped += m.captured(1).toInt() / reply;
    });
    QString path;
    QVERIFY(server.openSerial(&path, nullptr));
    SerialClient client(path);
    QVERIFY(client.isOpen());
    const int requests = SimServer::SerialBacklogLimit / reply + 200;
    for (int i = 0; i < requests; ++i)
        client.send(readAllRequest(0));
    QTRY_VERIFY_WITH_TIMEOUT(client.pump(false) && handled == requests, 10000);
    QVERIFY(dropped > 0);
    QVERIFY(server.serialBacklog() <= SimServer::SerialBacklogLimit);

    // One more request once the backlog is out: its reply comes last, so
    // when it is in, everything before it has been read.
    QTRY_VERIFY_WITH_TIMEOUT((client.pump(), server.serialBacklog() == 0), 10000);
    client.send(readAllRequest(0));
    QTRY_COMPARE((client.pump(), int(client.frames.size()) + dropped), requests + 1);
    QCOMPARE(client.bytes, int(client.frames.size()) * reply);
    QCOMPARE(client.pending(), 0);
}

void TstSimServer::unreadRepliesAreDropped()
{
    // Replies nobody reads for a while are dropped, except the one begun, so
    // a later reader gets whole frames only and not a flood of old ones.
    DeviceModel state;
    SimServer server(state);
    int handled = 0;
    bool stalled = false;
    server.setLog([&](const QString &line) {
        handled += line.contains(" -> ") ? 1 : 0;
        stalled = stalled || line.contains("nobody reads the line");
    });
    QString path;
    QVERIFY(server.openSerial(&path, nullptr));
    SerialClient client(path);
    QVERIFY(client.isOpen());
    const int requests = 100;
    for (int i = 0; i < requests; ++i)
        client.send(readAllRequest(0));
    QTRY_VERIFY(client.pump(false) && handled == requests);
    QVERIFY(server.serialBacklog() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(stalled, SimServer::SerialStallMs + 3000);

    // A last request's reply marks the end of what the line still carried.
    QTRY_VERIFY((client.pump(), server.serialBacklog() == 0));
    handled = 0;
    client.send(readAllRequest(0));
    QTRY_VERIFY(client.pump() && handled == 1 && server.serialBacklog() == 0 &&
                client.pending() == 0 && !client.frames.isEmpty() &&
                client.bytes == int(client.frames.size()) * int(state.statusFrame(0).size()));
    QVERIFY(client.frames.size() < requests);
    for (const QByteArray &f : client.frames)
        QCOMPARE(f, state.statusFrame(0));
}

void TstSimServer::bindAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("output");

    // Leading zeros are decimal: never octal, never a fallback address.
    QTest::newRow("plain") << "127.0.0.1" << -1 << "listening on 127.0.0.1:";
    QTest::newRow("010 is ten") << "127.0.0.010" << -1 << "listening on 127.0.0.10:";
    QTest::newRow("08 is eight") << "127.0.0.08" << -1 << "listening on 127.0.0.8:";
    QTest::newRow("three parts") << "127.0.1" << 2 << "allowed: a.b.c.d with numbers 0-255";
    QTest::newRow("hex") << "0x7f.0.0.1" << 2 << "allowed: a.b.c.d";
    QTest::newRow("too big") << "127.0.0.256" << 2 << "allowed: a.b.c.d";
    QTest::newRow("name") << "localhost" << 2 << "allowed: a.b.c.d";
    QTest::newRow("IPv6") << "::1" << 2 << "allowed: a.b.c.d";
    QTest::newRow("empty") << "" << 2 << "allowed: a.b.c.d";
}

void TstSimServer::bindAddress()
{
    QFETCH(QString, address);
    QFETCH(int, code);
    QFETCH(QString, output);
    const Run r = runSim({"--bind", address, "--port", "0"});
    QCOMPARE(r.code, code);
    const QByteArray text = code == -1 ? r.out : r.err;
    QVERIFY2(text.contains(output.toUtf8()), text.constData());
}

void TstSimServer::version()
{
    // The program ends by itself: waited for whole (a sanitized build takes
    // its time to exit after the line is out).
    QProcess p;
    p.start(QStringLiteral(SIM_PATH), {QStringLiteral("--version")});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("lv4420-sim " LV_VERSION "\n"));
}

QTEST_GUILESS_MAIN(TstSimServer)
#include "tst_simserver.moc"
