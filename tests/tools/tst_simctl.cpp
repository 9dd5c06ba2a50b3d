// lv4420-sim and lv4420ctl against each other, as the operator runs them:
// over UDP on 127.0.0.1 and over a pseudo-terminal.

#include "link/frame.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "support/jsonpath.h"
#include "support/process.h"
#include "support/simulator.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QJsonValue parseValue(const QString &json)
{
    return QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array().at(0);
}

// A frame addressed to the device, for what the controller refuses to send.
QByteArray deviceFrame(quint8 code, const QByteArray &body)
{
    return lv::makeFrame(lv::DeviceAddress1, lv::DeviceAddress2, 1, code, body);
}

QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

bool isFifo(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

class TestSimCtl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void commands_data();
    void commands();
    void verifyReportsWhatDiffers();
    void readBack_data();
    void readBack();
    void readBackAfterLoading_data();
    void readBackAfterLoading();
    void serialLine();
    void scan();
    void snapshotRoundTrip();
    void snapshotOutputFormat_data();
    void snapshotOutputFormat();
    void salvoTake();
    void argumentErrors_data();
    void argumentErrors();
    void peerReceivesValidCommandsOnly();
    void failures_data();
    void failures();
    void simulatorIgnoresBadInput();
    void simulatorLog();

    void addressesAreDecimal_data();
    void addressesAreDecimal();
    void refusedBeforeSending();
    void deviceTextsAreEscaped();
    void scanEscapesZeroBytes_data();
    void scanEscapesZeroBytes();
    void outputFailures_data();
    void outputFailures();
    void snapshotFullDiskKeepsOldFile();
    void snapshotIntoPipeAndLink();
    void snapshotRestoreUnlocksFirst();
    void defaultLocalPort();
    void version();

private:
    ProcessResult ctl(const QStringList &args);
    void sendToSim(const QByteArray &frame);
    QStringList udp() const;
    QJsonObject status(const QStringList &line);

    SimProcess m_sim{QStringLiteral(SIM_PATH)};
    QString m_port;
    QString m_pty;
    QTemporaryDir m_dir;
};

ProcessResult TestSimCtl::ctl(const QStringList &args)
{
    return runProcess(QStringLiteral(CTL_PATH), args);
}

void TestSimCtl::sendToSim(const QByteArray &frame)
{
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(frame, QHostAddress::LocalHost, quint16(m_port.toUInt())),
             qint64(frame.size()));
}

QStringList TestSimCtl::udp() const
{
    return {QStringLiteral("--device"),     QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"),       m_port,
            QStringLiteral("--local-port"), QStringLiteral("0")};
}

QJsonObject TestSimCtl::status(const QStringList &line)
{
    const ProcessResult r = ctl(line + QStringList{QStringLiteral("status")});
    if (r.code != 0)
        qWarning() << "status failed" << r.code << r.err;
    return QJsonDocument::fromJson(r.out).object();
}

void TestSimCtl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_sim.start({QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--name"),
                          QStringLiteral("TEST SIM"), QStringLiteral("--serial")}),
             m_sim.output().constData());
    QVERIFY2(m_sim.output().startsWith("listening on 127.0.0.1:"), m_sim.output().constData());
    m_port = QString::number(m_sim.port());
    m_pty = m_sim.ptyPath();
}

void TestSimCtl::cleanupTestCase()
{
    // SIGTERM ends the simulator cleanly.
    QVERIFY(m_sim.stop());
}

void TestSimCtl::init()
{
    // Without the read-back, which would wait for the device to load.
    if (m_sim.running())
        QCOMPARE(
            ctl(udp() + QStringList{QStringLiteral("--no-verify"), QStringLiteral("load-default")})
                .code,
            0);
}

void TestSimCtl::commands_data()
{
    // Command lines separated by ";", each read back (the default); the last
    // one is expected to end with lastCode. Then the status must hold `value`
    // at `path`.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("lastCode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    auto row = [](const char *name, const QString &lines, const char *path, const char *value,
                  int lastCode = 0) {
        QTest::newRow(name) << lines.split(QLatin1Char(' ')) << lastCode
                            << QString::fromLatin1(path) << QString::fromUtf8(value);
    };
    row("layout", QStringLiteral("layout 4"), "layout", "4");
    row("route", QStringLiteral("route 3 5"), "windows/4/source", "3");
    row("switch in switcher mode", QStringLiteral("work-mode switcher ; switch 7 2"), "switcher/1",
        "7");
    row("switch in multi-viewer mode sets a window", QStringLiteral("switch 7 2"),
        "windows/1/source", "7", 3);
    row("route in switcher mode sets an output", QStringLiteral("work-mode switcher ; route 7 2"),
        "switcher/1", "7", 3);
    row("one-to-one", QStringLiteral("work-mode switcher ; switch 9 1 ; one-to-one"), "switcher/0",
        "1");
    row("work-mode switcher", QStringLiteral("work-mode switcher"), "switcherMode", "true");
    row("work-mode multiviewer", QStringLiteral("work-mode switcher ; work-mode multiviewer"),
        "switcherMode", "false");
    row("umd", QStringLiteral("umd 3 off"), "windows/2/umd", "false");
    row("umd-all flag", QStringLiteral("umd-all off"), "allUmd", "false");
    row("umd-all windows", QStringLiteral("umd-all off"), "windows/7/umd", "false");
    row("umd-text", QStringLiteral("umd-text 2 CAM-2"), "windows/1/umdText", "\"CAM-2\"");
    row("umd-text non-Latin", QStringLiteral("umd-text 16 机位一"), "windows/15/umdText",
        "\"机位一\"");
    row("meter", QStringLiteral("meter 4 off"), "windows/3/audioMeter", "false");
    row("meter-all flag", QStringLiteral("meter-all off"), "allAudioMeters", "false");
    row("meter-all windows", QStringLiteral("meter-all off"), "windows/9/audioMeter", "false");
    row("channel", QStringLiteral("channel 6 7"), "windows/5/channelPair", "7");
    row("audio-source", QStringLiteral("audio-source 16"), "audioSource", "16");
    row("alarm", QStringLiteral("alarm off"), "audioAlarm", "false");
    row("color umd-text", QStringLiteral("color umd-text 3 Red"), "windows/2/umdTextColor", "2");
    row("color umd-background all", QStringLiteral("color umd-background 0 14"),
        "windows/11/umdBackgroundColor", "14");
    row("color format-text", QStringLiteral("color format-text 5 yellow"),
        "windows/4/formatTextColor", "6");
    row("color format-background", QStringLiteral("color format-background 1 Gray"),
        "windows/0/formatBackgroundColor", "8");
    row("color timecode-text", QStringLiteral("color timecode-text 16 LightCyan"),
        "windows/15/timeCodeTextColor", "12");
    row("color timecode-background", QStringLiteral("color timecode-background 0 HalfTrans"),
        "windows/6/timeCodeBackgroundColor", "15");
    row("border", QStringLiteral("border on"), "border", "true");
    row("format-status", QStringLiteral("format-status off"), "formatStatus", "false");
    row("timecode", QStringLiteral("timecode off"), "timeCode", "false");
    row("output-format code", QStringLiteral("output-format 720p50"), "outputFormatCode", "6");
    row("output-format name", QStringLiteral("output-format 1080i50"), "outputFormat",
        "\"1080i50\"");
    row("lock", QStringLiteral("lock on"), "locked", "true");
    row("ip dhcp", QStringLiteral("ip dhcp"), "dhcp", "true");
    row("ip static", QStringLiteral("ip dhcp ; ip static 10.0.0.5 255.0.0.0 10.0.0.1"), "dhcp",
        "false");
    row("name", QStringLiteral("name STUDIO-7"), "name", "\"STUDIO-7\"");
    // The simulator loads at once: these loads skip the read-back and its
    // wait for the loading time (readBackAfterLoading has those).
    row("load-preset saved",
        QStringLiteral("layout 4 ; save-preset 1 ; layout 9 ; --no-verify load-preset 1"), "layout",
        "4");
    row("load-preset never saved", QStringLiteral("layout 4 ; --no-verify load-preset 2"), "layout",
        "160");
    row("load-default", QStringLiteral("umd-text 1 X ; --no-verify load-default"),
        "windows/0/umdText", "\"SDI 1\"");
}

void TestSimCtl::commands()
{
    QFETCH(QStringList, lines);
    QFETCH(int, lastCode);
    QFETCH(QString, path);
    QFETCH(QString, value);

    QList<QStringList> commandLines{{}};
    for (const QString &word : lines) {
        if (word == QLatin1String(";"))
            commandLines.append(QStringList());
        else
            commandLines.last().append(word);
    }
    for (int i = 0; i < commandLines.size(); ++i) {
        const ProcessResult r = ctl(udp() + commandLines[i]);
        const int expected = i == commandLines.size() - 1 ? lastCode : 0;
        QVERIFY2(r.code == expected,
                 qPrintable(commandLines[i].join(' ') + ": " + QString::number(r.code) + " " +
                            QString::fromLocal8Bit(r.err)));
    }
    const QJsonObject state = status(udp());
    QCOMPARE(valueAt(state, path), parseValue(value));
}

void TestSimCtl::verifyReportsWhatDiffers()
{
    QCOMPARE(ctl(udp() + QStringList{QStringLiteral("work-mode"), QStringLiteral("switcher")}).code,
             0);
    const ProcessResult r =
        ctl(udp() + QStringList{QStringLiteral("--verify"), QStringLiteral("route"),
                                QStringLiteral("4"), QStringLiteral("5")});
    QCOMPARE(r.code, 3);
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QByteArray("lv4420ctl: windows[4].source (window 5): device reports 5, "
                                  "asked 4"));
    QVERIFY2(lines[1].contains("switcher mode"), lines[1].constData());
}

// A setting is read back unless --no-verify, the network settings never: the
// device then answers at another address. The peer here never answers.
void TestSimCtl::readBack_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("readsBack");
    QTest::newRow("layout") << QStringLiteral("layout 90") << 1 << true;
    QTest::newRow("layout --verify") << QStringLiteral("--verify layout 90") << 1 << true;
    QTest::newRow("layout --no-verify") << QStringLiteral("--no-verify layout 90") << 0 << false;
    QTest::newRow("umd-text") << QStringLiteral("umd-text 3 CAM") << 1 << true;
    QTest::newRow("save-preset") << QStringLiteral("save-preset 1") << 1 << true;
    QTest::newRow("ip dhcp") << QStringLiteral("ip dhcp") << 0 << false;
    QTest::newRow("ip static") << QStringLiteral("ip static 10.0.0.5 255.0.0.0 10.0.0.1") << 0
                               << false;
}

void TestSimCtl::readBack()
{
    QFETCH(QString, args);
    QFETCH(int, code);
    QFETCH(bool, readsBack);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const QString port = QString::number(peer.localPort());

    const ProcessResult r =
        ctl(QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--port"), port, QStringLiteral("--local-port"),
                        QStringLiteral("0"), QStringLiteral("--timeout"), QStringLiteral("300")} +
            args.split(QLatin1Char(' ')));
    QVERIFY2(r.code == code, r.err.constData());
    if (code == 1)
        QCOMPARE(r.err,
                 "lv4420ctl: no answer from 127.0.0.1:" + port.toLatin1() + " within 300 ms\n");
    else
        QVERIFY2(r.err.isEmpty(), r.err.constData());

    // The setting, then read-all requests when it is read back. The process
    // has ended: everything it sent is waiting.
    QList<int> codes;
    while (peer.hasPendingDatagrams())
        codes << uchar(peer.receiveDatagram().data().at(lv::CodeOffset));
    QVERIFY(!codes.isEmpty());
    QVERIFY(codes.first() != lv::CmdReadAll);
    const QList<int> after = codes.mid(1);
    QCOMPARE(!after.isEmpty(), readsBack);
    QCOMPARE(after.count(lv::CmdReadAll), after.size());
}

// After a save the device only has to answer; after a load the controller
// first gives it the time it takes to load (as the panel does), then the
// device has to answer.
void TestSimCtl::readBackAfterLoading_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("loadingMs");
    QTest::addColumn<bool>("answer");
    QTest::newRow("save-preset, answered")
        << QStringList{QStringLiteral("save-preset"), QStringLiteral("2")} << 0 << true;
    QTest::newRow("load-preset, answered")
        << QStringList{QStringLiteral("load-preset"), QStringLiteral("1")} << 2000 << true;
    QTest::newRow("load-default, unanswered")
        << QStringList{QStringLiteral("load-default")} << 3000 << false;
}

void TestSimCtl::readBackAfterLoading()
{
    QFETCH(QStringList, command);
    QFETCH(int, loadingMs);
    QFETCH(bool, answer);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    QSignalSpy arrived(&device, &QUdpSocket::readyRead);
    auto next = [&](int timeoutMs) {
        if (!device.hasPendingDatagrams())
            arrived.wait(timeoutMs);
        return device.hasPendingDatagrams() ? device.receiveDatagram() : QNetworkDatagram();
    };

    QProcess p;
    p.start(QStringLiteral(CTL_PATH),
            QStringList{QStringLiteral("--device"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--port"), QString::number(device.localPort()),
                        QStringLiteral("--local-port"), QStringLiteral("0"),
                        QStringLiteral("--timeout"), QStringLiteral("500")} +
                command);
    const QNetworkDatagram sent = next(10000);
    QElapsedTimer sinceSent;
    sinceSent.start();
    QVERIFY(sent.isValid());
    QVERIFY(uchar(sent.data().at(lv::CodeOffset)) != lv::CmdReadAll);

    const QNetworkDatagram request = next(loadingMs + 5000);
    const qint64 waited = sinceSent.elapsed();
    QVERIFY2(request.isValid(), "no read-back");
    QCOMPARE(int(uchar(request.data().at(lv::CodeOffset))), int(lv::CmdReadAll));
    QVERIFY2(waited >= loadingMs - 50 && waited < loadingMs + 1500,
             qPrintable(QString::number(waited)));
    if (answer)
        device.writeDatagram(StatusPayload().toFrame(1), request.senderAddress(),
                             quint16(request.senderPort()));

    QVERIFY(p.waitForFinished(10000));
    QVERIFY2(p.exitCode() == (answer ? 0 : 1), p.readAllStandardError().constData());
}

void TestSimCtl::serialLine()
{
    const QStringList serial{QStringLiteral("--serial"), m_pty};
    const ProcessResult set =
        ctl(serial + QStringList{QStringLiteral("--verify"), QStringLiteral("umd-text"),
                                 QStringLiteral("4"), QStringLiteral("SERIAL")});
    QVERIFY2(set.code == 0, set.err.constData());
    // One device behind both lines.
    QCOMPARE(valueAt(status(serial), QStringLiteral("windows/3/umdText")).toString(),
             QStringLiteral("SERIAL"));
    QCOMPARE(valueAt(status(udp()), QStringLiteral("windows/3/umdText")).toString(),
             QStringLiteral("SERIAL"));

    const ProcessResult found =
        ctl(serial +
            QStringList{QStringLiteral("scan"), QStringLiteral("--wait"), QStringLiteral("300")});
    QCOMPARE(found.code, 0);
    QCOMPARE(found.out, "TEST SIM\t" + m_pty.toLocal8Bit() + "\n");

    // A client that left half a frame on the line (its length field promising
    // more) does not hold up the next one: the simulator drops it after a pause.
    QFile line(m_pty);
    QVERIFY(line.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(line.write(QByteArray::fromHex("a56c0003a1ff01")), qint64(7));
    line.close();
    const ProcessResult after = ctl(serial + QStringList{QStringLiteral("status")});
    QVERIFY2(after.code == 0, after.err.constData());

    const ProcessResult dry =
        ctl(serial + QStringList{QStringLiteral("--dry-run"), QStringLiteral("status")});
    QCOMPARE(dry.code, 0);
    QCOMPARE(dry.out, QByteArray("a5 6c 14 00 a1 ff 00 00 00 00 00 00 00 00 00 00 32 f7 02 ae\n"));
}

void TestSimCtl::scan()
{
    const ProcessResult r =
        ctl({QStringLiteral("scan"), QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1"),
             QStringLiteral("--port"), m_port, QStringLiteral("--wait"), QStringLiteral("300")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("TEST SIM\t127.0.0.1\n"));

    // The name in the answer follows the device's name.
    QCOMPARE(ctl(udp() + QStringList{QStringLiteral("name"), QStringLiteral("RENAMED")}).code, 0);
    const ProcessResult renamed =
        ctl({QStringLiteral("scan"), QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1"),
             QStringLiteral("--port"), m_port, QStringLiteral("--wait"), QStringLiteral("300")});
    QCOMPARE(renamed.out, QByteArray("RENAMED\t127.0.0.1\n"));

    // For scripts: one JSON object a device.
    const ProcessResult json =
        ctl({QStringLiteral("scan"), QStringLiteral("--json"), QStringLiteral("--broadcast"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--port"), m_port,
             QStringLiteral("--wait"), QStringLiteral("300")});
    QCOMPARE(json.code, 0);
    QCOMPARE(QJsonDocument::fromJson(json.out).object(),
             (QJsonObject{{QStringLiteral("name"), QStringLiteral("RENAMED")},
                          {QStringLiteral("address"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("port"), m_port.toInt()}}));
}

void TestSimCtl::snapshotRoundTrip()
{
    const QStringList changes[] = {
        {QStringLiteral("layout"), QStringLiteral("93")},
        {QStringLiteral("umd-text"), QStringLiteral("3"), QStringLiteral("PGM")},
        {QStringLiteral("route"), QStringLiteral("12"), QStringLiteral("1")},
        {QStringLiteral("work-mode"), QStringLiteral("switcher")},
        {QStringLiteral("switch"), QStringLiteral("5"), QStringLiteral("16")},
        {QStringLiteral("color"), QStringLiteral("timecode-background"), QStringLiteral("7"),
         QStringLiteral("Red")},
        {QStringLiteral("umd-all"), QStringLiteral("off")},
        {QStringLiteral("umd"), QStringLiteral("2"), QStringLiteral("on")},
        {QStringLiteral("channel"), QStringLiteral("9"), QStringLiteral("3")},
        {QStringLiteral("name"), QStringLiteral("SNAP")},
        {QStringLiteral("lock"), QStringLiteral("on")},
    };
    for (const QStringList &change : changes)
        QCOMPARE(ctl(udp() + change).code, 0);
    const QJsonObject wanted = status(udp());
    const QString file = m_dir.filePath(QStringLiteral("snapshot.json"));
    QCOMPARE(
        ctl(udp() + QStringList{QStringLiteral("snapshot"), QStringLiteral("save"), file}).code, 0);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object(), wanted);

    QCOMPARE(ctl(udp() + QStringList{QStringLiteral("--no-verify"), QStringLiteral("load-default")})
                 .code,
             0);
    QCOMPARE(ctl(udp() + QStringList{QStringLiteral("color"), QStringLiteral("format-text"),
                                     QStringLiteral("2"), QStringLiteral("Blue")})
                 .code,
             0);
    QVERIFY(status(udp()) != wanted);

    const ProcessResult restored =
        ctl(udp() + QStringList{QStringLiteral("snapshot"), QStringLiteral("restore"), file});
    QVERIFY2(restored.code == 0, restored.err.constData());
    QCOMPARE(status(udp()), wanted);
}

// A salvo file: its routes (here in switcher mode), layout and labels taken
// and read back; a bad file is refused before anything is sent.
void TestSimCtl::salvoTake()
{
    const QString file = m_dir.filePath(QStringLiteral("salvo.json"));
    const auto take = [&](const QByteArray &json) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(json) != json.size())
            return ProcessResult{};
        f.close();
        return ctl(udp() + QStringList{QStringLiteral("salvo"), QStringLiteral("take"), file});
    };
    const ProcessResult taken =
        take(R"({"mode": "switcher", "layout": 92, "routes": [{"output": 1, "input": 5},
             {"output": 2, "input": 6}, {"output": 16, "input": 7}],
             "labels": [{"window": 3, "text": "GFX"}]})");
    QVERIFY2(taken.code == 0, taken.err.constData());
    QJsonObject state = status(udp());
    QCOMPARE(state.value(QLatin1String("switcherMode")), QJsonValue(true));
    QCOMPARE(state.value(QLatin1String("layout")), QJsonValue(92));
    const QJsonArray switcher = state.value(QLatin1String("switcher")).toArray();
    QCOMPARE(switcher.at(0), QJsonValue(5));
    QCOMPARE(switcher.at(1), QJsonValue(6));
    QCOMPARE(switcher.at(15), QJsonValue(7));
    QCOMPARE(state.value(QLatin1String("windows"))
                 .toArray()
                 .at(2)
                 .toObject()
                 .value(QLatin1String("umdText")),
             QJsonValue(QStringLiteral("GFX")));

    const ProcessResult refused =
        take(R"({"routes": [{"output": 1, "input": 2}, {"output": 1, "input": 3}]})");
    QCOMPARE(refused.code, 2);
    QVERIFY2(refused.err.contains("output 1 is named twice"), refused.err.constData());
    QCOMPARE(status(udp()), state);
}

// A snapshot names the output format by its code, its name or both; a name
// and a code of two formats are refused before anything is sent.
void TestSimCtl::snapshotOutputFormat_data()
{
    QTest::addColumn<QJsonValue>("name"); // undefined: no such key
    QTest::addColumn<QJsonValue>("code");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome"); // the format restored, or a part of the message
    const QJsonValue none(QJsonValue::Undefined);
    const QJsonValue p720(QStringLiteral("720p50"));
    QTest::newRow("name and code") << p720 << QJsonValue(6) << 0 << QStringLiteral("720p50");
    QTest::newRow("name only") << p720 << none << 0 << QStringLiteral("720p50");
    QTest::newRow("code only") << none << QJsonValue(6) << 0 << QStringLiteral("720p50");
    QTest::newRow("null name, code")
        << QJsonValue(QJsonValue::Null) << QJsonValue(6) << 0 << QStringLiteral("720p50");
    QTest::newRow("name and code disagree")
        << QJsonValue(QStringLiteral("1080p60")) << QJsonValue(6) << 2
        << QStringLiteral("outputFormat: \"1080p60\" and outputFormatCode 6 (720p50) disagree");
    QTest::newRow("unknown name") << QJsonValue(QStringLiteral("4k60")) << none << 2
                                  << QStringLiteral("outputFormat: \"4k60\" is no output format");
    QTest::newRow("neither") << none << none << 2 << QStringLiteral("outputFormatCode: missing");
}

void TestSimCtl::snapshotOutputFormat()
{
    QFETCH(QJsonValue, name);
    QFETCH(QJsonValue, code);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);
    // The device is at 1080p60 (code 7) after the factory load.
    QJsonObject snapshot = status(udp());
    QCOMPARE(snapshot.value(QStringLiteral("outputFormatCode")), QJsonValue(7));
    snapshot.remove(QStringLiteral("outputFormat"));
    snapshot.remove(QStringLiteral("outputFormatCode"));
    if (!name.isUndefined())
        snapshot.insert(QStringLiteral("outputFormat"), name);
    if (!code.isUndefined())
        snapshot.insert(QStringLiteral("outputFormatCode"), code);
    QFile file(m_dir.filePath(QStringLiteral("format.json")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QJsonDocument(snapshot).toJson()) > 0);
    file.close();

    const ProcessResult r = ctl(udp() + QStringList{QStringLiteral("snapshot"),
                                                    QStringLiteral("restore"), file.fileName()});
    QVERIFY2(r.code == exitCode, r.err.constData());
    const QJsonObject after = status(udp());
    if (exitCode == 0) {
        QCOMPARE(after.value(QStringLiteral("outputFormat")).toString(), outcome);
        return;
    }
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(outcome), r.err.constData());
    QCOMPARE(after.value(QStringLiteral("outputFormatCode")), QJsonValue(7)); // nothing sent
}

void TestSimCtl::argumentErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named"); // the argument the message names

    QFile bad(m_dir.filePath(QStringLiteral("bad.json")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{\"name\": \"X\"}");
    bad.close();
    QFile notJson(m_dir.filePath(QStringLiteral("notjson.json")));
    QVERIFY(notJson.open(QIODevice::WriteOnly));
    notJson.write("layout: 4");
    notJson.close();

    // Snapshots that hold a control character in a text.
    const QJsonObject state = status(udp());
    auto writeSnapshot = [this, &state](const char *file, const char *key,
                                        const QString &text) -> QString {
        QJsonObject o = state;
        if (qstrcmp(key, "name") == 0) {
            o.insert(QStringLiteral("name"), text);
        } else {
            QJsonArray windows = o.value(QStringLiteral("windows")).toArray();
            QJsonObject w = windows.at(2).toObject();
            w.insert(QLatin1String(key), text);
            windows.replace(2, w);
            o.insert(QStringLiteral("windows"), windows);
        }
        QFile f(m_dir.filePath(QLatin1String(file)));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) <= 0)
            return QStringLiteral("(not written)");
        return f.fileName();
    };
    const QString nul = writeSnapshot("nul.json", "umdText", QStringLiteral("A") + QChar(0) + 'B');
    const QString esc = writeSnapshot("esc.json", "name", QStringLiteral("\x1b[2JX"));

    auto row = [](const char *name, const QString &args, const char *named) {
        QTest::newRow(name) << args.split(QLatin1Char(' ')) << QString::fromUtf8(named);
    };
    row("no command", QString(), "COMMAND");
    row("unknown command", QStringLiteral("frobnicate"), "COMMAND");
    row("missing argument", QStringLiteral("route 3"), "WINDOW");
    row("extra argument", QStringLiteral("layout 4 5"), "'5'");
    row("layout code", QStringLiteral("layout 17"), "CODE");
    row("layout not a number", QStringLiteral("layout four"), "CODE");
    row("route input 0", QStringLiteral("route 0 1"), "INPUT");
    row("route window 17", QStringLiteral("route 1 17"), "WINDOW");
    row("switch output 17", QStringLiteral("switch 1 17"), "OUTPUT");
    row("work mode", QStringLiteral("work-mode matrix"), "MODE");
    row("umd window 17", QStringLiteral("umd 17 on"), "WINDOW");
    row("umd state", QStringLiteral("umd 1 yes"), "STATE");
    row("meter window 0", QStringLiteral("meter 0 on"), "meter-all");
    // Window 0 means every window only for the colours; the message names the
    // command that does switch every label.
    row("umd window 0", QStringLiteral("umd 0 off"), "umd-all");
    row("umd-text window 0", QStringLiteral("umd-text 0 ALL"), "umd-all");
    row("umd-all state", QStringLiteral("umd-all 1"), "STATE");
    row("umd-text too long", QStringLiteral("umd-text 1 ABCDEFGHI"), "TEXT");
    row("channel pair 8", QStringLiteral("channel 1 8"), "PAIR");
    row("audio source 17", QStringLiteral("audio-source 17"), "N");
    row("audio source, non-ASCII digit", QStringLiteral("audio-source \u0663"), "N");
    row("color kind", QStringLiteral("color umd 1 Red"), "KIND");
    row("color window 17", QStringLiteral("color umd-text 17 Red"), "WINDOW");
    row("color index 16", QStringLiteral("color umd-text 1 16"), "COLOR");
    row("color name", QStringLiteral("color umd-text 1 Pink"), "COLOR");
    row("output format", QStringLiteral("output-format 4k60"), "NAME");
    row("ip kind", QStringLiteral("ip auto"), "ip");
    row("ip address", QStringLiteral("ip static 10.0.0 255.0.0.0 10.0.0.1"), "IP");
    row("ip mask", QStringLiteral("ip static 10.0.0.5 255.0.0.256 10.0.0.1"), "MASK");
    row("ip gateway", QStringLiteral("ip static 10.0.0.5 255.0.0.0 gateway"), "GATEWAY");
    // Static settings that would cut the device off the network.
    row("ip broadcast host", QStringLiteral("ip static 255.255.255.255 1.2.3.4 224.0.0.1"),
        "not a host address");
    row("ip all zero", QStringLiteral("ip static 0.0.0.0 0.0.0.0 0.0.0.0"), "not a host address");
    row("ip mask with a gap", QStringLiteral("ip static 10.0.0.5 255.0.255.0 10.0.0.1"),
        "subnet mask");
    row("ip gateway elsewhere", QStringLiteral("ip static 10.0.0.5 255.0.0.0 11.0.0.1"),
        "gateway is not in the subnet");
    row("ip loopback host", QStringLiteral("ip static 127.0.0.5 255.0.0.0 127.0.0.1"), "loopback");
    // Texts with control characters would forge lines and reach terminals;
    // the message shows them escaped.
    row("name with tab", QStringLiteral("name A\tB"), "'A\\tB' holds the control character U+0009");
    row("umd-text with escape", QStringLiteral("umd-text 1 \x1b[2J"), "U+001B");
    row("umd-text with C1 control", QStringLiteral("umd-text 1 A\u009bB"), "U+009B");
    row("snapshot with NUL", QStringLiteral("snapshot restore ") + nul, "umdText");
    row("snapshot with escape", QStringLiteral("snapshot restore ") + esc, "name");
    // Leading zeros are decimal, but the form stays four numbers of at most three digits.
    row("device, four-digit part", QStringLiteral("--device 127.0.0.0001 status"), "--device");
    row("device, hexadecimal", QStringLiteral("--device 0x7f.0.0.1 status"), "--device");
    row("device, one number", QStringLiteral("--device 2130706433 status"), "--device");
    row("broadcast, trailing dot", QStringLiteral("--broadcast 127.0.0.1. scan"), "--broadcast");
    row("name too long", QStringLiteral("name ") + QString(33, QLatin1Char('N')), "TEXT");
    row("save preset 3", QStringLiteral("save-preset 3"), "PRESET");
    row("load preset 0", QStringLiteral("load-preset 0"), "PRESET");
    row("snapshot verb", QStringLiteral("snapshot load x.json"), "snapshot");
    row("snapshot file missing",
        QStringLiteral("snapshot restore ") + m_dir.filePath(QStringLiteral("none.json")), "FILE");
    row("snapshot not JSON", QStringLiteral("snapshot restore ") + notJson.fileName(), "FILE");
    row("snapshot incomplete", QStringLiteral("snapshot restore ") + bad.fileName(), "layout");
    row("device address", QStringLiteral("--device 10.0.0.300 status"), "--device");
    // An address for no single device (were it taken, 0.0.0.0 reaches only this host).
    row("device any address", QStringLiteral("--device 0.0.0.0 layout 4"), "--device");
    row("device port", QStringLiteral("--port 70000 status"), "--port");
    row("local port", QStringLiteral("--local-port x status"), "--local-port");
    row("timeout", QStringLiteral("--timeout 0 status"), "--timeout");
    row("broadcast address", QStringLiteral("--broadcast 127.0.0 scan"), "--broadcast");
    row("broadcast outside scan", QStringLiteral("--broadcast 127.0.0.1 status"), "--broadcast");
    row("json outside scan", QStringLiteral("--json status"), "--json: only for scan");
    row("unknown option", QStringLiteral("--colour status"), "colour");
    row("verify and no-verify", QStringLiteral("--verify --no-verify layout 4"), "--no-verify");
    row("serial and device", QStringLiteral("--serial /dev/null status"), "--device");
}

void TestSimCtl::argumentErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    if (args == QStringList{QString()})
        args.clear();

    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const QStringList line{QStringLiteral("--device"),     QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"),       QString::number(peer.localPort()),
                           QStringLiteral("--local-port"), QStringLiteral("0")};
    const ProcessResult r = ctl(line + args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("lv4420ctl: "), r.err.constData());
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(named), r.err.constData());
    // The process has ended: anything it sent would be waiting by now.
    QVERIFY(!peer.hasPendingDatagrams());
}

void TestSimCtl::peerReceivesValidCommandsOnly()
{
    // The fixture of argumentErrors does see what the controller sends: a
    // valid command reaches the peer, a dry run does not.
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const QStringList line{QStringLiteral("--device"),     QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"),       QString::number(peer.localPort()),
                           QStringLiteral("--local-port"), QStringLiteral("0")};
    const QByteArray layout4("a5 6c 15 00 a1 ff 01 00 00 00 00 00 00 00 00 00 33 04 fe 02 ae");

    const ProcessResult dry =
        ctl(line + QStringList{QStringLiteral("--dry-run"), QStringLiteral("layout"),
                               QStringLiteral("4")});
    QCOMPARE(dry.code, 0);
    QCOMPARE(dry.out, layout4 + "\n");
    QVERIFY(!peer.hasPendingDatagrams());

    QCOMPARE(ctl(line + QStringList{QStringLiteral("--no-verify"), QStringLiteral("layout"),
                                    QStringLiteral("4")})
                 .code,
             0);
    QVERIFY(peer.hasPendingDatagrams());
    QCOMPARE(peer.receiveDatagram().data().toHex(' '), layout4);
    QVERIFY(!peer.hasPendingDatagrams());
}

void TestSimCtl::failures_data()
{
    // Lines that reach no device or no line at all. "SILENT" is the port of a
    // bound socket that never answers.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    auto row = [](const char *name, const QString &args, int code, const char *message) {
        QTest::newRow(name) << args.split(QLatin1Char(' ')) << code << QString::fromLatin1(message);
    };
    row("status unanswered",
        QStringLiteral("--device 127.0.0.1 --port SILENT --timeout 300 status"), 1,
        "no answer from 127.0.0.1:SILENT within 300 ms");
    // A time-out shorter than the number of read attempts still ends.
    row("status unanswered, 1 ms",
        QStringLiteral("--device 127.0.0.1 --port SILENT --timeout 1 status"), 1,
        "no answer from 127.0.0.1:SILENT within 1 ms");
    row("verify unanswered",
        QStringLiteral("--device 127.0.0.1 --port SILENT --timeout 300 --verify layout 4"), 1,
        "no answer");
    row("scan unanswered", QStringLiteral("scan --broadcast 127.0.0.1 --port SILENT --wait 200"), 1,
        "no device answered within 200 ms");
    row("local port in use", QStringLiteral("--device 127.0.0.1 --local-port SILENT layout 4"), 4,
        "local port SILENT is in use");
    row("no serial device", QStringLiteral("--serial /dev/lv4420-none status"), 4,
        "no such serial device: /dev/lv4420-none");
}

void TestSimCtl::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    const QString port = QString::number(silent.localPort());
    args.replaceInStrings(QStringLiteral("SILENT"), port);

    const ProcessResult r = ctl(args);
    QCOMPARE(r.code, code);
    QVERIFY2(QString::fromLocal8Bit(r.err).contains(message.replace(QLatin1String("SILENT"), port)),
             r.err.constData());
}

void TestSimCtl::simulatorIgnoresBadInput()
{
    QUdpSocket sender;
    const QByteArray garbage[] = {
        QByteArray(),
        QByteArray("hello"),
        QByteArray::fromHex("a56c1400a1ff0100000000000000000032f803ae"),   // bad checksum
        QByteArray::fromHex("a56cffffa1ff01"),                             // impossible length
        QByteArray::fromHex("a56c1500a1ff0100000000000000000033110b03ae"), // layout 17
    };
    for (const QByteArray &bytes : garbage)
        sender.writeDatagram(bytes, QHostAddress::LocalHost, quint16(m_port.toUInt()));
    QCOMPARE(valueAt(status(udp()), QStringLiteral("layout")).toInt(), 160);
    QVERIFY(m_sim.running());
}

// --log: one line per frame received, its bytes in hex and what it did, and a
// line for bytes that were no frame, on either line.
void TestSimCtl::simulatorLog()
{
    QProcess sim;
    sim.start(QStringLiteral(SIM_PATH),
              {QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
               QStringLiteral("0"), QStringLiteral("--serial"), QStringLiteral("--log")});
    QVERIFY(sim.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).count('\n') >= 2, 10000);
    const QList<QByteArray> lines = out.split('\n');
    const quint16 port = quint16(lines[0].mid(lines[0].lastIndexOf(':') + 1).toUInt());
    const QString pty = QString::fromLatin1(lines[1].mid(int(qstrlen("serial on "))));

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    const QByteArray from = "udp 127.0.0.1:" + QByteArray::number(sender.localPort()) + ' ';
    sender.writeDatagram(QByteArray::fromHex("a56c1500a1ff010000000000000000003304fe02ae"),
                         QHostAddress::LocalHost, port);
    sender.writeDatagram(QByteArray("hello"), QHostAddress::LocalHost, port);
    QFile line(pty);
    QVERIFY(line.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // A read-all with a wrong checksum, then a good one.
    QCOMPARE(line.write(QByteArray::fromHex("a56c1400a1ff0000000000000000000032f703ae"
                                            "a56c1400a1ff0000000000000000000032f702ae")),
             qint64(40));
    line.close();

    const QByteArray expected[] = {
        from + "a5 6c 15 00 a1 ff 01 00 00 00 00 00 00 00 00 00 33 04 fe 02 ae -> layout 4",
        from + "5 bytes without a frame: ignored",
        "serial a5 6c 14 00 a1 ff 00 00 00 00 00 00 00 00 00 00 32 f7 02 ae -> read-all: answered",
        "serial 20 bytes without a frame: ignored",
    };
    for (const QByteArray &e : expected)
        QTRY_VERIFY2_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains(e + '\n'),
                                  e.constData(), 10000);
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
}

// Leading zeros are decimal: 127.0.0.010 is 127.0.0.10, never 127.0.0.8.
void TestSimCtl::addressesAreDecimal_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("command");
    QTest::newRow("--device") << QStringLiteral("--device")
                              << QStringList{QStringLiteral("--no-verify"),
                                             QStringLiteral("layout"), QStringLiteral("4")};
    QTest::newRow("--broadcast") << QStringLiteral("--broadcast")
                                 << QStringList{QStringLiteral("scan"), QStringLiteral("--wait"),
                                                QStringLiteral("100")};
}

void TestSimCtl::addressesAreDecimal()
{
    QFETCH(QString, option);
    QFETCH(QStringList, command);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.10")), 0));
    QUdpSocket octal; // where an octal reading would send it
    QVERIFY(octal.bind(QHostAddress(QStringLiteral("127.0.0.8")), peer.localPort()));

    ctl(QStringList{option, QStringLiteral("127.0.0.010"), QStringLiteral("--port"),
                    QString::number(peer.localPort()), QStringLiteral("--local-port"),
                    QStringLiteral("0")} +
        command);
    QVERIFY(peer.hasPendingDatagrams());
    QVERIFY(!octal.hasPendingDatagrams());
}

// Arguments that are no text, or no text a device should get: exit 2 and
// nothing sent.
void TestSimCtl::refusedBeforeSending()
{
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const QString line =
        QStringLiteral("--device 127.0.0.1 --port %1 --local-port 0 ").arg(peer.localPort());
    // The shell passes the bytes as they are; Qt would encode a QString.
    const char *scripts[] = {
        "name \"$(printf 'A\\377B')\"", "umd-text 1 \"$(printf '\\303\\050')\"",
        "umd-text 1 \"$(printf 'A\\355\\240\\200')\"", // an encoded surrogate
    };
    for (const char *script : scripts) {
        const ProcessResult r = runProcess(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + line + QLatin1String(script),
             QStringLiteral(CTL_PATH)});
        QVERIFY2(r.code == 2, script);
        QVERIFY2(r.err.contains("is not UTF-8 text"), r.err.constData());
    }
    QVERIFY(!peer.hasPendingDatagrams());
}

// A device's name and texts are its own: output shows control characters
// escaped, so they neither forge lines nor reach the terminal.
void TestSimCtl::deviceTextsAreEscaped()
{
    const QString name = QStringLiteral("EVIL\tX\nFAKE\t10.9.9.9\\") + QChar(0x9B);
    sendToSim(deviceFrame(lv::CmdCustomName, utf16(name)));
    const QString umd = QStringLiteral("\x1b]0;T\x07") + QChar(0x7F);
    sendToSim(deviceFrame(lv::CmdUmdText, QByteArray::fromHex("0101000100010001") + utf16(umd)));

    const ProcessResult scan =
        ctl({QStringLiteral("scan"), QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1"),
             QStringLiteral("--port"), m_port, QStringLiteral("--local-port"), QStringLiteral("0"),
             QStringLiteral("--wait"), QStringLiteral("300")});
    QCOMPARE(scan.code, 0);
    QCOMPARE(scan.out, QByteArray("EVIL\\tX\\nFAKE\\t10.9.9.9\\\\\\x9b\t127.0.0.1\n"));

    const ProcessResult st = ctl(udp() + QStringList{QStringLiteral("status")});
    QCOMPARE(st.code, 0);
    for (int i = 0; i < st.out.size(); ++i) {
        const auto b = uchar(st.out.at(i));
        QVERIFY2(b >= 0x20 || b == '\n', qPrintable(QString::number(b)));
        QVERIFY(b != 0x7F);
        QVERIFY(!(b == 0xC2 && i + 1 < st.out.size() && uchar(st.out.at(i + 1)) < 0xA0));
    }
    // Still the same texts for a JSON reader.
    const QJsonObject state = QJsonDocument::fromJson(st.out).object();
    QCOMPARE(state.value(QStringLiteral("name")).toString(), name);
    QCOMPARE(valueAt(state, QStringLiteral("windows/0/umdText")).toString(), umd);
}

// The simulator's names hold no zero byte; a device answering discovery
// here sends them.
void TestSimCtl::scanEscapesZeroBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("inside") << QByteArray("A\0B", 3) << QByteArray("A\\x00B");
    QTest::newRow("padding") << QByteArray("CAM\0\0", 5) << QByteArray("CAM\\x00\\x00");
}

void TestSimCtl::scanEscapesZeroBytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    QSignalSpy arrived(&device, &QUdpSocket::readyRead);
    QProcess p;
    p.start(QStringLiteral(CTL_PATH),
            {QStringLiteral("scan"), QStringLiteral("--broadcast"), QStringLiteral("127.0.0.1"),
             QStringLiteral("--port"), QString::number(device.localPort()),
             QStringLiteral("--local-port"), QStringLiteral("0"), QStringLiteral("--wait"),
             QStringLiteral("500")});
    QVERIFY(device.hasPendingDatagrams() || arrived.wait(10000));
    const QNetworkDatagram request = device.receiveDatagram();
    // Body: one byte, the name, '-', free text holding one more '-'.
    const QByteArray answer =
        lv::makeFrame(lv::DeviceAddress1, lv::DeviceAddress2, 1, lv::DiscoveryCode,
                      QByteArray(1, '\0') + name + "-LV4420-TEST");
    QCOMPARE(device.writeDatagram(answer, request.senderAddress(), quint16(request.senderPort())),
             qint64(answer.size()));
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), shown + "\t127.0.0.1\n");
}

void TestSimCtl::outputFailures_data()
{
    // How stdout is broken: "full" is /dev/full, "closed" a closed descriptor.
    QTest::addColumn<QString>("stdoutIs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    const QStringList status{QStringLiteral("status")};
    const QStringList layout{QStringLiteral("layout"), QStringLiteral("4")};
    const QStringList dry{QStringLiteral("--dry-run"), QStringLiteral("layout"),
                          QStringLiteral("4")};
    QTest::newRow("status to a full disk") << QStringLiteral("full") << status << 5;
    QTest::newRow("status to a closed stdout") << QStringLiteral("closed") << status << 5;
    QTest::newRow("dry run to a full disk") << QStringLiteral("full") << dry << 5;
    QTest::newRow("help to a full disk")
        << QStringLiteral("full") << QStringList{QStringLiteral("--help")} << 5;
    QTest::newRow("setting with nothing to print, stdout closed")
        << QStringLiteral("closed") << layout << 0;
}

void TestSimCtl::outputFailures()
{
    QFETCH(QString, stdoutIs);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    args = udp() + args;
    const ProcessResult r =
        stdoutIs == QLatin1String("full")
            ? runProcess(QStringLiteral(CTL_PATH), args, QStringLiteral("/dev/full"))
            : runProcess(QStringLiteral("/bin/sh"),
                         QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                                     QStringLiteral(CTL_PATH)} +
                             args);
    QVERIFY2(r.code == code, r.err.constData());
    if (code != 0)
        QVERIFY2(r.err.startsWith("lv4420ctl: cannot write the output: "), r.err.constData());
    else
        QVERIFY2(r.err.isEmpty(), r.err.constData());
}

// On a full disk the snapshot is not written, and the file it was to replace
// stays as it was. The disk is a small tmpfs in a private mount namespace.
void TestSimCtl::snapshotFullDiskKeepsOldFile()
{
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        QSKIP("no private mount namespace here (unshare -rm fails): cannot make a full disk");
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99\n"
        "printf OLD > \"$1/snap.json\"\n"
        "dd if=/dev/zero of=\"$1/fill\" bs=4k 2>/dev/null\n"
        "\"$0\" --device 127.0.0.1 --port \"$2\" --local-port 0 snapshot save \"$1/snap.json\"\n"
        "echo \"exit $?\"\n"
        "cat \"$1/snap.json\"\n");
    const ProcessResult r =
        runProcess(QStringLiteral("unshare"),
                   {QStringLiteral("-rm"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                    QStringLiteral(CTL_PATH), mountPoint.path(), m_port});
    if (r.code == 99)
        QSKIP("tmpfs cannot be mounted here");
    QCOMPARE(r.out, QByteArray("exit 5\nOLD"));
    QVERIFY2(r.err.contains("No space left on device"), r.err.constData());
}

// A pipe is written into, not replaced by a file; a link's target is replaced.
void TestSimCtl::snapshotIntoPipeAndLink()
{
    const QJsonObject wanted = status(udp());
    const QString fifo = m_dir.filePath(QStringLiteral("snapshot.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // An open reader lets the controller open the pipe for writing.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const ProcessResult r =
        ctl(udp() + QStringList{QStringLiteral("snapshot"), QStringLiteral("save"), fifo});
    QByteArray piped(1 << 16, '\0');
    const ssize_t n = ::read(reader, piped.data(), size_t(piped.size()));
    ::close(reader);
    QVERIFY2(r.code == 0, r.err.constData());
    QVERIFY(n > 0);
    piped.truncate(int(n));
    QCOMPARE(QJsonDocument::fromJson(piped).object(), wanted);
    QVERIFY(isFifo(fifo));

    const QString target = m_dir.filePath(QStringLiteral("target.json"));
    const QString link = m_dir.filePath(QStringLiteral("link.json"));
    QVERIFY(QFile::link(target, link));
    const ProcessResult viaLink =
        ctl(udp() + QStringList{QStringLiteral("snapshot"), QStringLiteral("save"), link});
    QVERIFY2(viaLink.code == 0, viaLink.err.constData());
    QVERIFY(QFileInfo(link).isSymLink());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object(), wanted);

    const ProcessResult directory =
        ctl(udp() + QStringList{QStringLiteral("snapshot"), QStringLiteral("save"), m_dir.path()});
    QCOMPARE(directory.code, 2);
    QVERIFY2(directory.err.contains("is a directory"), directory.err.constData());
}

// A locked device refuses changes: a restore unlocks first and sets the
// snapshot's lock state last.
void TestSimCtl::snapshotRestoreUnlocksFirst()
{
    QCOMPARE(ctl(udp() + QStringList{QStringLiteral("lock"), QStringLiteral("on")}).code, 0);
    const QString file = m_dir.filePath(QStringLiteral("locked.json"));
    QCOMPARE(
        ctl(udp() + QStringList{QStringLiteral("snapshot"), QStringLiteral("save"), file}).code, 0);
    const ProcessResult dry = ctl(QStringList{
        QStringLiteral("--dry-run"), QStringLiteral("snapshot"), QStringLiteral("restore"), file});
    QCOMPARE(dry.code, 0);
    const QList<QByteArray> frames = dry.out.trimmed().split('\n');
    QVERIFY(frames.size() > 2);
    // Bytes 16 and 17 (hex pairs at 48 and 51): command code and first body byte.
    QCOMPARE(frames.first().mid(48, 5), QByteArray("50 00"));
    QCOMPARE(frames.last().mid(48, 5), QByteArray("50 01"));
}

// Without --local-port the controller listens on 7000, as the panel does, so
// that a device answering port 7000 is heard; when 7000 is taken it says so
// and takes a free port.
void TestSimCtl::defaultLocalPort()
{
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    const QStringList line{QStringLiteral("--device"),
                           QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"),
                           QString::number(peer.localPort()),
                           QStringLiteral("--no-verify"),
                           QStringLiteral("layout"),
                           QStringLiteral("4")};
    static const QRegularExpression notice(
        QStringLiteral("^lv4420ctl: local port 7000 is in use; using port ([0-9]+) "
                       "\\(choose one with --local-port\\)\n$"));
    auto senderPort = [&peer]() -> int {
        if (!peer.hasPendingDatagrams())
            return -1;
        return peer.receiveDatagram().senderPort();
    };

    const ProcessResult first = ctl(line);
    QCOMPARE(first.code, 0);
    const int firstPort = senderPort();
    if (first.err.isEmpty()) {
        QCOMPARE(firstPort, 7000);
    } else { // some other program holds 7000 now
        const QRegularExpressionMatch m = notice.match(QString::fromLocal8Bit(first.err));
        QVERIFY2(m.hasMatch(), first.err.constData());
        QCOMPARE(firstPort, m.captured(1).toInt());
    }

    QUdpSocket holder; // fails when another program has it: taken either way
    holder.bind(QHostAddress::AnyIPv4, 7000, QAbstractSocket::DontShareAddress);
    const ProcessResult taken = ctl(line);
    QCOMPARE(taken.code, 0);
    const QRegularExpressionMatch m = notice.match(QString::fromLocal8Bit(taken.err));
    QVERIFY2(m.hasMatch(), taken.err.constData());
    QCOMPARE(senderPort(), m.captured(1).toInt());
    QVERIFY(m.captured(1).toInt() != 7000);
}

void TestSimCtl::version()
{
    const ProcessResult r = ctl({QStringLiteral("--version")});
    QCOMPARE(r.code, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^lv4420ctl [0-9]+(\\.[0-9]+)+\n$"))
                 .match(QString::fromLatin1(r.out))
                 .hasMatch(),
             r.out.constData());
}

QTEST_GUILESS_MAIN(TestSimCtl)
#include "tst_simctl.moc"
