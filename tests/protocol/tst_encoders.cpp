// Every command encoder and the discovery request, byte for byte, with the
// debug line each one writes.

#include "link/fourscren.h"
#include "link/frame.h"
#include "link/ipv4.h"
#include "protocol/linkmonitor.h"
#include "protocol/lvx4420workdata.h"

#include <QUdpSocket>
#include <QtTest>
#include <functional>

using Encoder = std::function<void(LVX4420_workdata &)>;
// Gives the std::function a meta type id, which addColumn and QFETCH use to store it in the data
// table and hand it back by type.
Q_DECLARE_METATYPE(Encoder)

namespace
{

// Filled by captureMessages for the whole run and emptied by each test just before the call it
// watches, so that lines written while objects are set up do not count.
QStringList g_messages;
// Grows in step with g_messages, but the tests that compare texts clear just that list; clear both
// before comparing categories.
QStringList g_categories;

// Replaces Qt's own output while installed: a message of whatever level is stored here and printed
// nowhere. A test that fails on an unexpected line therefore shows it through the QCOMPARE on the
// list.
void captureMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    g_messages << message;
    // The category pointer may be null, and then an empty string keeps both lists the same length.
    g_categories << QString::fromLatin1(context.category ? context.category : "");
}

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so the spaces in the expected frames are
    // just grouping.
    return QByteArray::fromHex(QByteArray(text));
}

// Expected frame for the selected device (A1 FF), summed independently.
QByteArray expected(quint8 code, const QByteArray &body, quint8 iface = 1)
{
    // Two zero bytes hold the place of the length, which is known only after the body is in.
    QByteArray f = hex("a56c") + QByteArray(2, '\0') + hex("a1ff");
    f.append(char(iface));
    f.append(9, '\0');
    f.append(char(code));
    f.append(body);
    // The length covers the whole frame: the 17 bytes up to the command code, the body, and the 3
    // bytes still to come (two of sum, one end byte). An empty body gives 20, stored low byte
    // first as 14 00.
    const int total = f.size() + 3;
    // Must come before the sum, because the length bytes are summed too.
    f[2] = char(total & 0xFF);
    f[3] = char(total >> 8);
    unsigned sum = 0;
    // The cast matters where char is signed: A5 would otherwise add -91 instead of 165. For
    // read-all over the network the bytes from A5 to 32 add up to 0x2F8, written as F8 02.
    for (char c : f)
        sum += uchar(c);
    f.append(char(sum & 0xFF));
    f.append(char((sum >> 8) & 0xFF));
    f.append(char(0xAE));
    return f;
}

} // namespace

// The slots with a _data partner run once per row of the table it builds. The encoder tests call a
// real LVX4420_workdata and compare the bytes it hands out, while the write tests use loopback
// sockets, so no device is needed. They share the captured message lists, which is why each test
// clears them itself.
class TstEncoders : public QObject
{
    Q_OBJECT

private slots:
    // The handler stays in place for all tests of the class, since initTestCase runs once before
    // the first of them.
    void initTestCase() { qInstallMessageHandler(captureMessages); }
    // A null handler brings back Qt's default one, so nothing logged after the tests goes into the
    // lists.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void encoders_data();
    void encoders();
    void discoveryRequest_data();
    void discoveryRequest();
    void builderRefusesOversizedBody();
    void dottedOctets_data();
    void dottedOctets();
    void writesAreChecked_data();
    void writesAreChecked();
    void frameLinesAreQuietable();
};

void TstEncoders::encoders_data()
{
    // The columns must match the QFETCH names and types in encoders(): the call to make, the
    // complete frame, and the text in front of the hex dump in the debug line.
    QTest::addColumn<Encoder>("encode");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("debugText");

    // Worked examples, written out in full.
    QTest::newRow("read-all network")
        << Encoder([](LVX4420_workdata &w) { w.sendReadAll(1); })
        << hex("a56c1400a1ff01000000000000000000 32f802ae") << "点击readALL按钮senbuf的数据";
    // Differs from the network row in byte 6 alone, 00 instead of 01, and so the sum drops by one
    // from 02F8 to 02F7.
    QTest::newRow("read-all serial")
        << Encoder([](LVX4420_workdata &w) { w.sendReadAll(0); })
        << hex("a56c1400a1ff00000000000000000000 32f702ae") << "点击readALL按钮senbuf的数据";
    // The window comes before the source in the body. Two body bytes make the length 22 (16 00),
    // and the sum 0x304 shows the carry into the high byte.
    QTest::newRow("window source 3 -> 5")
        << Encoder([](LVX4420_workdata &w) { w.sendWindowSource(1, 3, 5); })
        << hex("a56c1600a1ff01000000000000000000 340305 0403ae") << "切换sdi输入源senbuf的数据";
    QTest::newRow("layout 4") << Encoder([](LVX4420_workdata &w) { w.sendLayoutMode(1, 4); })
                              << hex("a56c1500a1ff01000000000000000000 3304 fe02ae")
                              << "修改显示模式列表senbuf的数据";
    // The body is address, mask and gateway at four octets each, then the last argument as a
    // single byte: 13 bytes in all, so the frame is 33 bytes long.
    QTest::newRow("ip static") << Encoder([](LVX4420_workdata &w) {
        w.sendIpConfig(1,
                       lv::dottedOctets("192.168.1.100") + lv::dottedOctets("255.255.255.0") +
                           lv::dottedOctets("192.168.1.1"),
                       0);
    }) << expected(0x05, hex("c0a80164ffffff00c0a8010100"))
                               << "修改IP地址senbuf的数据";
    // The window number is the first body byte and the text starts at the ninth, as UTF-16 with
    // the low byte first: C is 43 00.
    QTest::newRow("umd text CAM") << Encoder([](LVX4420_workdata &w) {
        w.sendUmdText(1, 2, "CAM");
    }) << expected(0x1E, hex("0201000100010001 4300 4100 4d00"))
                                  << "修改UMD字符文字senbuf的数据";
    // An empty name still goes out, as a frame of 20 bytes with no body.
    QTest::newRow("custom name empty")
        << Encoder([](LVX4420_workdata &w) { w.sendCustomName(1, QString()); })
        << hex("a56c1400a1ff01000000000000000000 0f d502ae") << "修改自定义名字senbuf的数据";

    // The rest of the command table.
    struct Row {
        const char *name;
        Encoder encode;
        quint8 code;
        const char *body;
        const char *debug;
    };
    // Here the frame is put together by expected(), so a row needs just the command code and the
    // body in hex. A new command belongs in this table with the debug text it writes.
    const Row rows[] = {
        {"load default", [](LVX4420_workdata &w) { w.sendLoadDefault(1); }, 0x0B, "00",
         "恢复出厂设置或加载当前文件设置senbuf的数据"},
        {"custom name", [](LVX4420_workdata &w) { w.sendCustomName(1, "Desk"); }, 0x0F,
         "4400650073006b00", "修改自定义名字senbuf的数据"},
        {"output format 1080p50", [](LVX4420_workdata &w) { w.sendOutputFormat(1, 11); }, 0x19,
         "000b", "修改分辨率senbuf的数据"},
        {"umd switch", [](LVX4420_workdata &w) { w.sendUmdSwitch(1, 16, 1); }, 0x36, "1001",
         "修改UMD字符开关senbuf的数据"},
        {"audio meter switch", [](LVX4420_workdata &w) { w.sendAudioMeterSwitch(1, 7, 0); }, 0x37,
         "0700", "修改音频柱开关senbuf的数据"},
        {"audio source", [](LVX4420_workdata &w) { w.sendAudioSource(1, 16); }, 0x39, "10",
         "切换输出声源senbuf的数据"},
        {"umd text colour", [](LVX4420_workdata &w) { w.sendUmdTextColor(1, 0, 15); }, 0x3B, "000f",
         "修改UMD字符文本颜色senbuf的数据"},
        {"umd background", [](LVX4420_workdata &w) { w.sendUmdBackgroundColor(1, 3, 14); }, 0x3C,
         "030e", "修改UMD字符文本背景颜色senbuf的数据"},
        {"format text colour", [](LVX4420_workdata &w) { w.sendFormatStatusTextColor(1, 4, 2); },
         0x3D, "0402", "修改OSD源状态文本颜色senbuf的数据"},
        {"format background",
         [](LVX4420_workdata &w) { w.sendFormatStatusBackgroundColor(1, 5, 1); }, 0x3E, "0501",
         "修改OSD源状态背景颜色senbuf的数据"},
        {"border", [](LVX4420_workdata &w) { w.sendBorderColor(1, 1); }, 0x3F, "01",
         "修改边框开关senbuf的数据"},
        {"lock", [](LVX4420_workdata &w) { w.sendLock(1, 1); }, 0x50, "01",
         "锁定状态(键盘、pc软件)senbuf的数据"},
        {"channel pair", [](LVX4420_workdata &w) { w.sendWindowAudioChannel(1, 9, 7); }, 0x52,
         "0907", "切换窗口输出音频源senbuf的数据"},
        {"time code text colour", [](LVX4420_workdata &w) { w.sendTimeCodeTextColor(1, 1, 6); },
         0x54, "0106", "修改OSD源状态文本颜色senbuf的数据"},
        {"time code background",
         [](LVX4420_workdata &w) { w.sendTimeCodeBackgroundColor(1, 2, 8); }, 0x55, "0208",
         "修改OSD源状态背景颜色senbuf的数据"},
        {"audio alarm", [](LVX4420_workdata &w) { w.sendAudioAlarmEnable(1, 0); }, 0x56, "00",
         "音频报警使能开关senbuf的数据"},
        {"font size", [](LVX4420_workdata &w) { w.sendFontSize(1, 3); }, 0x57, "03",
         "设置输出的字体大小senbuf的数据"},
        {"save custom", [](LVX4420_workdata &w) { w.sendSaveCustom(1, 2); }, 0x58, "02",
         "保存当前的配置到custom1/custom2senbuf的数据"},
        {"load custom", [](LVX4420_workdata &w) { w.sendLoadCustom(1, 1); }, 0x59, "01",
         "加载custom1/custom2配置senbuf的数据"},
        {"one to one", [](LVX4420_workdata &w) { w.sendOneToOne(1); }, 0x5A, "",
         "矩阵一一对应senbuf的数据"},
        {"all audio meters", [](LVX4420_workdata &w) { w.sendAllAudioMeters(1, 1); }, 0x5B, "01",
         "修改所有音频柱开关senbuf的数据"},
        {"all umd", [](LVX4420_workdata &w) { w.sendAllUmd(1, 0); }, 0x5C, "00",
         "一键设置所有umd字符开关senbuf的数据"},
        {"format status", [](LVX4420_workdata &w) { w.sendFormatStatusEnable(1, 1); }, 0x5D, "01",
         "修改OSD源状态开关senbuf的数据"},
        {"time code", [](LVX4420_workdata &w) { w.sendTimeCodeEnable(1, 1); }, 0x5E, "01",
         "设置所有时间码开关senbuf的数据"},
        {"work mode switcher", [](LVX4420_workdata &w) { w.sendWorkMode(1, 1); }, 0x62, "01",
         "切换矩阵和多画面模式senbuf的数据"},
        // Values are sent as their low 8 bits.
        {"low byte only", [](LVX4420_workdata &w) { w.sendLayoutMode(1, 0x1A0); }, 0x33, "a0",
         "修改显示模式列表senbuf的数据"},
        // Texts are cut to what the device takes: 8 UMD characters, 32 name characters.
        {"umd text cut at 8", [](LVX4420_workdata &w) { w.sendUmdText(1, 1, "ABCDEFGHIJ"); }, 0x1E,
         "0101000100010001410042004300440045004600470048 00", "修改UMD字符文字senbuf的数据"},
        {"umd text non-latin", [](LVX4420_workdata &w) { w.sendUmdText(1, 3, "摄像"); }, 0x1E,
         "03010001000100014464cf50", "修改UMD字符文字senbuf的数据"},
    };
    // The encoder is copied into the test data, since the rows are gone by the time encoders()
    // runs.
    for (const Row &r : rows) {
        QTest::newRow(r.name) << r.encode << expected(r.code, hex(r.body))
                              << QString::fromUtf8(r.debug);
    }
    // Eight characters more than the 32 that may be sent. The expected body is 32 times 78 00,
    // that is 64 bytes and a frame of 84.
    QString longName(40, QLatin1Char('x'));
    QByteArray nameBody;
    for (int i = 0; i < 32; ++i)
        nameBody += hex("7800");
    // The name is captured by value because the lambda runs after this function has returned; a
    // reference would dangle.
    QTest::newRow("custom name cut at 32")
        << Encoder([longName](LVX4420_workdata &w) { w.sendCustomName(1, longName); })
        << expected(0x0F, nameBody) << "修改自定义名字senbuf的数据";
}

void TstEncoders::encoders()
{
    QFETCH(Encoder, encode);
    QFETCH(QByteArray, frame);
    QFETCH(QString, debugText);

    LinkEndpoints ep;
    // Port 0 leaves the choice of a free local port to the system, so the test does not depend on
    // a fixed port being unused.
    ep.localPort = 0;
    LVX4420_workdata work(nullptr, ep);
    // The target supplies bytes 4 and 5 of the frame, the A1 FF that expected() also writes.
    work.setTarget("127.0.0.1", 0xA1, 0xFF);
    QList<QByteArray> sent;
    QList<uchar> ifaces;
    // Takes each encoded frame with its interface number, so the bytes can be compared without
    // reading them back from a socket.
    work.setFrameSink([&](uchar iface, const QByteArray &f) {
        ifaces << iface;
        sent << f;
    });
    g_messages.clear();
    encode(work);

    // The size is checked first because first() must not be called on an empty list; a failing
    // QCOMPARE leaves the function.
    QCOMPARE(sent.size(), 1);
    // Compared as spaced hex so that a failure shows readable bytes.
    QCOMPARE(sent.first().toHex(' '), frame.toHex(' '));
    // Byte 6 of the frame names the interface, 1 for network and 0 for serial, and has to agree
    // with the interface the sink was told.
    QCOMPARE(ifaces.first(), uchar(frame.at(6)));
    QVERIFY(lv::isValidFrame(sent.first()));
    QCOMPARE(g_messages.size(), 1);
    // The dump in the debug line is the whole frame, sum and end byte included, in lower case hex
    // with spaces.
    QCOMPARE(g_messages.first(), debugText + " " + QString::fromLatin1(frame.toHex(' ')));
}

void TstEncoders::discoveryRequest_data()
{
    QTest::addColumn<int>("iface");
    QTest::addColumn<QByteArray>("frame");
    // Unlike a command, the request carries 81 instead of A1 in byte 4, and its code is FF with no
    // body.
    QTest::newRow("network") << 1 << hex("a56c1400 81ff01 000000000000000000 ff a503ae");
    QTest::newRow("serial") << 0 << hex("a56c1400 81ff00 000000000000000000 ff a403ae");
}

void TstEncoders::discoveryRequest()
{
    QFETCH(int, iface);
    QFETCH(QByteArray, frame);
    uchar buf[lv::OutFrameCapacity] = {};
    const quint16 n = packDiscoveryFrame(buf, uchar(iface));
    // The return value is the frame's length, so just that part of the larger buffer is compared.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), n).toHex(' '), frame.toHex(' '));

    // The debug line of the real request (sent over a serial port that is not
    // open, so nothing leaves the machine).
    FourScren link(nullptr);
    g_messages.clear();
    link.sendBroadcast(0);
    // Comparing the complete list also proves that no second line was written, even though the
    // port is not open.
    QCOMPARE(g_messages,
             QStringList{
                 "SendBroadcastBuf " +
                 QString::fromLatin1(hex("a56c140081ff00000000000000000000ffa403ae").toHex(' '))});
}

void TstEncoders::builderRefusesOversizedBody()
{
    uchar buf[lv::OutFrameCapacity] = {};
    // One byte more than fits, so that both lengths tried below stay inside the array.
    const QByteArray body(109, 'x');
    // 108 body bytes and the 20 bytes around them make 128, the largest frame accepted here.
    QCOMPARE(
        packFrameBytes(buf, 0xA1, 0xFF, 1, 0x0F, reinterpret_cast<const uchar *>(body.data()), 108),
        quint16(128));
    // One byte more is refused with length 0 instead of being cut, so a caller has to treat 0 as
    // nothing to send.
    QCOMPARE(
        packFrameBytes(buf, 0xA1, 0xFF, 1, 0x0F, reinterpret_cast<const uchar *>(body.data()), 109),
        quint16(0));
}

void TstEncoders::dottedOctets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("octets");
    QTest::newRow("full") << "192.168.1.100" << hex("c0a80164");
    // Parts that are missing become zero, so the result still has four octets and the fields after
    // it in an IP command keep their place.
    QTest::newRow("short") << "10.1" << hex("0a010000");
    QTest::newRow("empty") << "" << hex("00000000");
    QTest::newRow("empty part") << "1..3.4" << hex("01000304");
    // Each part keeps its low 8 bits: 256 gives 00, 257 gives 01, 300 (0x12C) gives 2C and -1
    // gives FF. Range checks are not made here.
    QTest::newRow("low bits") << "256.257.300.-1" << hex("00012cff");
    QTest::newRow("extra parts ignored") << "1.2.3.4.5" << hex("01020304");
}

void TstEncoders::dottedOctets()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, octets);
    QCOMPARE(lv::dottedOctets(text).toHex(), octets.toHex());
}

void TstEncoders::writesAreChecked_data()
{
    // Interface 1 is the LAN and 0 the serial line, and the choice decides which precondition is
    // tested: a usable address or an open port.
    QTest::addColumn<int>("iface");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason"); // empty: the frame goes out
    QTest::newRow("LAN to a device") << 1 << "127.0.0.1"
                                     << "";
    QTest::newRow("LAN, no device chosen") << 1 << ""
                                           << "LAN: no device address to send to";
    // A device found over the serial line has 0.0.0.0, which is this host.
    QTest::newRow("LAN, device of the serial line") << 1 << "0.0.0.0"
                                                    << "LAN: no device address to send to";
    QTest::newRow("serial line without a port") << 0 << "0.0.0.0"
                                                << "serial line: the port is not open";
}

// A frame that cannot be written is reported, never dropped in silence.
void TstEncoders::writesAreChecked()
{
    QFETCH(int, iface);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    LinkEndpoints ep;
    ep.localPort = 0;
    // Commands go to this port, so the socket above plays the device.
    ep.devicePort = device.localPort();
    LVX4420_workdata work(nullptr, ep);
    work.setTarget(target, 0xA1, 0xFF);
    QSignalSpy failed(&work, &FourScren::sendFailed);
    QSignalSpy sent(&work, &LVX4420_workdata::frameSent);
    work.sendLock(uchar(iface), 1);
    // Holds for the failing rows as well: frameSent and the counter tell that a command was
    // issued, not that it was written. The write's outcome shows in sendFailed.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(work.commandsSent(), quint64(1));
    if (reason.isEmpty()) {
        QCOMPARE(failed.count(), 0);
        // Loopback delivery is not immediate, so this polls while events are processed.
        QTRY_VERIFY(device.hasPendingDatagrams());
    } else {
        // One report per failed write; its first argument is the reason text, which must match
        // word for word.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
    }
}

void TstEncoders::frameLinesAreQuietable()
{
    // An operator's command writes its line in the frame category; the
    // heartbeat's read-alls write none, however many; the category can be
    // switched off.
    QUdpSocket device;
    // Nothing is ever sent back from this socket, so the monitor's read-alls stay unanswered and
    // it has cause to ask again.
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    LinkEndpoints endpoints;
    endpoints.localPort = 0;
    endpoints.devicePort = device.localPort();
    LVX4420_workdata link(nullptr, endpoints);
    link.setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
    g_messages.clear();
    g_categories.clear();
    link.sendLayoutMode(1, 4);
    QCOMPARE(g_categories, QStringList{QStringLiteral("lv.frames")});

    g_messages.clear();
    LinkMonitor monitor(&link);
    monitor.setHeartbeatInterval(10);
    // Created after the layout command, so it counts the monitor's frames alone.
    QSignalSpy sent(&link, &LVX4420_workdata::frameSent);
    monitor.watch(1);
    // Unanswered: the monitor asks again once the answer time has passed.
    QTRY_VERIFY_WITH_TIMEOUT(sent.size() >= 2, 10000);
    // Ends the short interval before the list is checked and the rest of the test runs.
    monitor.setHeartbeatInterval(0);
    QCOMPARE(g_messages, QStringList());

    // Filter rules apply to the whole process. This one turns off the debug level of the one
    // category.
    QLoggingCategory::setFilterRules(QStringLiteral("lv.frames.debug=false"));
    link.sendLayoutMode(1, 4);
    // Taken back before the comparison, because a failing QCOMPARE returns at once and would leave
    // the category switched off.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(g_messages, QStringList());
}

// Runs the tests under a QCoreApplication: the sockets, the monitor and the QTRY macros need an
// event loop, but no display is used.
QTEST_GUILESS_MAIN(TstEncoders)
#include "tst_encoders.moc"
