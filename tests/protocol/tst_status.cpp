// The status report: every field at its offset, the text rules, and the
// report's way in over UDP (from the selected device only) and over a pty.

#include "link/frame.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/statuspayload.h"
#include "protocol/tables.h"
#include "support/pty.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <functional>

using Field = std::function<int(const StatusPayload &)>;
// Lets a function that picks one field out of the decoded report be a column of the test table.
Q_DECLARE_METATYPE(Field)

namespace
{

// A report frame around raw payload bytes (body byte 17 first).
QByteArray reportFrame(const QByteArray &payload)
{
    // One body byte, 0x55, goes in front of the payload, so payload offset 0 is the second body
    // byte. Together with the 20 bytes of the frame itself, a report is 21 bytes longer than its
    // payload.
    return lv::makeFrame(0xA1, 0xFF, 1, 0x32, QByteArray(1, '\x55') + payload);
}

QByteArray emptyPayload()
{
    // Ends where the name's characters would begin, with a name length of zero. Tests that need a
    // name append its bytes here.
    return QByteArray(StatusPayload::NameOffset, '\0');
}

QByteArray utf16(const QString &s)
{
    // The limit lies far above the test texts, so nothing is cut here and the reader under test
    // has to do the cutting.
    return utf16leBytes(s, 1000);
}

StatusPayload sampleState()
{
    // Fields not set below keep their defaults, raw among them.
    StatusPayload s;
    s.layoutModeCode = 92;
    s.outputFormatCode = 11;
    // 16 needs five bits, so a reader or writer that kept just four would turn it into 0.
    s.audioSource = 16;
    s.allAudioMeters = true;
    s.formatStatus = true;
    s.border = true;
    s.dhcp = true;
    s.switcherMode = true;
    for (int n = 0; n < 16; ++n) {
        // Runs from 16 down to 1 while the window sources run from 1 up to 16, so mixing up the
        // two tables cannot go unnoticed.
        s.switcherSource[size_t(n)] = quint8(16 - n);
        WindowStatus &w = s.windows[size_t(n)];
        w.source = quint8(n % 16 + 1);
        w.umd = n % 2;
        w.umdTextColor = quint8(n);
        w.umdBackgroundColor = quint8(15 - n);
        w.audioMeter = n % 3 == 0;
        w.channelPair = quint8(n % 8);
        // The four colours are shifted by one to four steps, so they differ within a window.
        // Window 16 (n = 15) has 0, 1, 2 and 3, and swapping two of them breaks the round trip.
        w.formatTextColor = quint8((n + 1) % 16);
        w.formatBackgroundColor = quint8((n + 2) % 16);
        w.timeCodeTextColor = quint8((n + 3) % 16);
        w.timeCodeBackgroundColor = quint8((n + 4) % 16);
        w.umdText = QString("CAM %1").arg(n + 1);
    }
    // 17 units are 34 bytes, which fills the text part of a 35 byte slot to the last byte.
    s.windows[15].umdText = QString::fromUtf8("演播室十七个字符的长名字ABCDE"); // 17 units
    s.deviceName = QString::fromUtf8("主控台 QUAD");
    return s;
}

} // namespace

// The first tests decode frames built in memory, down to single bits. The later ones send the same
// kind of frame through an LVX4420_workdata over loopback sockets, by a direct call, or through a
// pseudo terminal, and watch on_signals_Data, whose argument is the complete frame. reportFrame
// builds reports from raw bytes; toFrame builds them from a filled state.
class TstStatus : public QObject
{
    Q_OBJECT

private slots:
    void fieldOffsets_data();
    void fieldOffsets();
    void roundTrip();
    void texts_data();
    void texts();
    void shortFrameIsNotAReport();
    void nameClampedToFrameEnd();
    void tables();
    void overUdpFromSelectedDeviceOnly();
    void reportsFromTheLearnedPort();
    void unfinishedBytesAndTarget();
    void overPty();
};

void TstStatus::fieldOffsets_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<Field>("field");
    QTest::addColumn<int>("expected");

    // Puts one value at one payload offset and names the field to read and the result. Values
    // often set bits next to the field as well, to prove that they are masked off.
    struct Row {
        const char *name;
        int offset, value;
        Field field;
        int expected;
    };
    // Offsets follow from the window number: sources at 4 + (w-1), outputs at 20 + (w-1), UMD
    // attributes at 36 + 2(w-1), further attributes at 68 + 8(w-1). Window 16 therefore has its
    // meter at 188 and its time code background at 193. Where a flag shares a byte with a number,
    // the flag is bit 0 and the number is shifted down by one: 05 at 188 is meter on and channel
    // pair 2.
    const Row rows[] = {
        {"layout", 0, 161, [](const StatusPayload &s) { return s.layoutModeCode; }, 161},
        {"format low bits", 1, 0xF7, [](const StatusPayload &s) { return s.outputFormatCode; }, 7},
        {"audio source", 2, 0x6F, [](const StatusPayload &s) { return s.audioSource; }, 15},
        {"all meters", 2, 0x80, [](const StatusPayload &s) { return int(s.allAudioMeters); }, 1},
        {"all meters off", 2, 0x7F, [](const StatusPayload &s) { return int(s.allAudioMeters); },
         0},
        {"all umd", 3, 0x01, [](const StatusPayload &s) { return int(s.allUmd); }, 1},
        {"format status", 3, 0x02, [](const StatusPayload &s) { return int(s.formatStatus); }, 1},
        {"time code", 3, 0x04, [](const StatusPayload &s) { return int(s.timeCode); }, 1},
        {"alarm", 3, 0x08, [](const StatusPayload &s) { return int(s.audioAlarm); }, 1},
        {"border", 3, 0x10, [](const StatusPayload &s) { return int(s.border); }, 1},
        {"locked", 3, 0x20, [](const StatusPayload &s) { return int(s.locked); }, 1},
        {"dhcp", 3, 0x40, [](const StatusPayload &s) { return int(s.dhcp); }, 1},
        {"switcher mode", 3, 0x80, [](const StatusPayload &s) { return int(s.switcherMode); }, 1},
        {"flags apart", 3, 0x7F, [](const StatusPayload &s) { return int(s.switcherMode); }, 0},
        {"window 1 source", 4, 9, [](const StatusPayload &s) { return s.windows[0].source; }, 9},
        {"window 16 source", 19, 3, [](const StatusPayload &s) { return s.windows[15].source; }, 3},
        {"output 1 input", 20, 12, [](const StatusPayload &s) { return s.switcherSource[0]; }, 12},
        {"output 16 input", 35, 2, [](const StatusPayload &s) { return s.switcherSource[15]; }, 2},
        {"umd on w1", 36, 0x01, [](const StatusPayload &s) { return int(s.windows[0].umd); }, 1},
        {"umd text colour w1", 36, 0xFE,
         [](const StatusPayload &s) { return s.windows[0].umdTextColor; }, 15},
        {"umd background w1", 37, 0xFF,
         [](const StatusPayload &s) { return s.windows[0].umdBackgroundColor; }, 31},
        {"umd on w16", 66, 0x03, [](const StatusPayload &s) { return int(s.windows[15].umd); }, 1},
        {"umd background w16", 67, 0x0C,
         [](const StatusPayload &s) { return s.windows[15].umdBackgroundColor; }, 12},
        {"meter w1", 68, 0x01, [](const StatusPayload &s) { return int(s.windows[0].audioMeter); },
         1},
        {"channel pair w1", 68, 0x1E,
         [](const StatusPayload &s) { return s.windows[0].channelPair; }, 15},
        {"format text w1", 70, 0x0A,
         [](const StatusPayload &s) { return s.windows[0].formatTextColor; }, 5},
        {"format background w1", 71, 0xE9,
         [](const StatusPayload &s) { return s.windows[0].formatBackgroundColor; }, 9},
        {"time code text w1", 72, 0x1F,
         [](const StatusPayload &s) { return s.windows[0].timeCodeTextColor; }, 15},
        {"time code background w1", 73, 0x04,
         [](const StatusPayload &s) { return s.windows[0].timeCodeBackgroundColor; }, 4},
        {"meter w16", 188, 0x05,
         [](const StatusPayload &s) { return int(s.windows[15].audioMeter); }, 1},
        {"channel pair w16", 188, 0x05,
         [](const StatusPayload &s) { return s.windows[15].channelPair; }, 2},
        {"time code background w16", 193, 0x0D,
         [](const StatusPayload &s) { return s.windows[15].timeCodeBackgroundColor; }, 13},
        {"byte 1 of window attr not read", 69, 0xFF,
         [](const StatusPayload &s) { return s.windows[0].channelPair; }, 0},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.offset << r.value << r.field << r.expected;
}

void TstStatus::fieldOffsets()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(Field, field);
    QFETCH(int, expected);

    QByteArray payload = emptyPayload();
    // The other bytes are zero, so a nonzero result can come only from this offset.
    payload[offset] = char(value);
    const auto s = StatusPayload::fromFrame(reportFrame(payload));
    // Checked before the dereference below; a refused frame gives an empty result.
    QVERIFY(s);
    QCOMPARE(field(*s), expected);
    // raw holds the payload as received, without the 0x55 byte, and with bits that no field uses.
    QCOMPARE(s->raw, payload);
}

void TstStatus::roundTrip()
{
    const StatusPayload state = sampleState();
    const QByteArray frame = state.toFrame(1);
    QVERIFY(lv::isValidFrame(frame));
    // The name adds two bytes per UTF-16 unit: 8 units here, so 778 + 16 = 794 bytes.
    QCOMPARE(frame.size(), 778 + 2 * state.deviceName.size());
    const auto back = StatusPayload::fromFrame(frame);
    QVERIFY(back);
    // The decoded report has raw filled and the sample does not, so this equality holds only while
    // raw stays out of the comparison.
    QVERIFY(*back == state);
    QCOMPARE(back->windows[15].umdText.size(), 17);
}

void TstStatus::texts_data()
{
    QTest::addColumn<int>("window"); // 1 … 16, or 0 for the device name
    QTest::addColumn<int>("lengthByte");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QByteArray seventeen = utf16("ABCDEFGHIJKLMNOPQ");
    const QByteArray thirtyTwo = utf16("0123456789abcdefghijklmnopqrstuv");
    // The length byte decides, not the characters: with length 0 the XYZ behind it is ignored.
    QTest::newRow("umd empty") << 1 << 0 << utf16("XYZ") << QString();
    QTest::newRow("umd 34 bytes") << 2 << 34 << seventeen << QString("ABCDEFGHIJKLMNOPQ");
    // A length of 200 is cut to the 34 bytes of the slot. It also has to be read as unsigned,
    // since 200 is negative in a signed char.
    QTest::newRow("umd length above 34") << 16 << 200 << seventeen << QString("ABCDEFGHIJKLMNOPQ");
    // The explicit size keeps the zero bytes in the array. Four units are announced, but the text
    // ends at the third, which is zero, so C is not read.
    QTest::newRow("umd stops at zero unit")
        << 5 << 8 << QByteArray("A\0B\0\0\0C\0", 8) << QString("AB");
    // Three bytes hold one and a half units. The last one counts as B, with zero for its high
    // byte.
    QTest::newRow("umd odd length") << 3 << 3 << QByteArray("A\0B", 3) << QString("AB");
    QTest::newRow("umd chinese") << 4 << 4 << utf16(QString::fromUtf8("窗口"))
                                 << QString::fromUtf8("窗口");
    QTest::newRow("name 64 bytes")
        << 0 << 64 << thirtyTwo << QString("0123456789abcdefghijklmnopqrstuv");
    // The limit for the name is 64 bytes, so EXTRA is left out although the length covers it and
    // the bytes are present.
    QTest::newRow("name length 100")
        << 0 << 100 << thirtyTwo + utf16("EXTRA") << QString("0123456789abcdefghijklmnopqrstuv");
    QTest::newRow("name empty") << 0 << 0 << QByteArray() << QString();
}

void TstStatus::texts()
{
    QFETCH(int, window);
    QFETCH(int, lengthByte);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QByteArray payload = emptyPayload();
    if (window == 0) {
        payload[StatusPayload::NameLengthOffset] = char(lengthByte);
        // Name bytes come last in the payload, so appending places them at NameOffset.
        payload += bytes;
    } else {
        // Each window has a slot of 35 bytes, one for the length and 34 for text. Window 16 starts
        // 525 bytes after window 1.
        const int slot = StatusPayload::UmdTextOffset + 35 * (window - 1);
        payload[slot] = char(lengthByte);
        // Replaces as many bytes as it inserts, so the offsets behind the text do not move.
        payload.replace(slot + 1, int(bytes.size()), bytes);
        payload.truncate(StatusPayload::NameOffset);
    }
    const auto s = StatusPayload::fromFrame(reportFrame(payload));
    QVERIFY(s);
    QCOMPARE(window == 0 ? s->deviceName : s->windows[size_t(window - 1)].umdText, text);
}

void TstStatus::shortFrameIsNotAReport()
{
    // 756 payload bytes and the 21 around them make 777, one fewer than a report with an empty
    // name. The frame is well formed, so it is the size alone that makes fromFrame refuse it.
    const QByteArray frame777 = reportFrame(emptyPayload().left(756));
    QCOMPARE(frame777.size(), 777);
    QVERIFY(lv::isValidFrame(frame777));
    QVERIFY(!StatusPayload::fromFrame(frame777));
    QVERIFY(StatusPayload::fromFrame(reportFrame(emptyPayload())));
}

void TstStatus::nameClampedToFrameEnd()
{
    QByteArray payload = emptyPayload();
    payload[StatusPayload::NameLengthOffset] = char(40);
    payload += utf16("AB"); // only 4 of the 40 bytes are there
    const auto s = StatusPayload::fromFrame(reportFrame(payload));
    QVERIFY(s);
    // The name is cut to the bytes that arrived; the report is neither refused nor read past its
    // end.
    QCOMPARE(s->deviceName, QString("AB"));
}

void TstStatus::tables()
{
    // The result is a position in outputFormats, not the code itself: code 7 comes first, and an
    // unknown code such as 0 gives -1.
    QCOMPARE(lv::outputFormatIndex(7), 0);
    QCOMPARE(QString(lv::outputFormats[size_t(lv::outputFormatIndex(6))].name), QString("720p50"));
    QCOMPARE(lv::outputFormatIndex(0), -1);
    QCOMPARE(lv::layoutFamily(92), 4);
    QCOMPARE(lv::layoutFamily(1), 0);
    QCOMPARE(lv::layoutFamily(16), 0);
    QCOMPARE(lv::layoutFamily(161), 8);
    // Codes have gaps between families: 16 is still in family 0, but 17 belongs to none. Test for
    // -1 before using the result as an index.
    QCOMPARE(lv::layoutFamily(17), -1);
    QCOMPARE(lv::layoutFamily(0), -1);
    // Keeps the two tables in step: a code added to layoutModeCodes must also fall into a family.
    for (quint8 code : lv::layoutModeCodes)
        QVERIFY(lv::layoutFamily(code) >= 0);
}

void TstStatus::overUdpFromSelectedDeviceOnly()
{
    QUdpSocket device, stranger;
    QVERIFY(device.bind(QHostAddress("127.0.0.1"), 0));
    // A second loopback address, so the sender's address tells the stranger from the device
    // although both run on this machine.
    QVERIFY(stranger.bind(QHostAddress("127.0.0.2"), 0));
    LinkEndpoints ep;
    ep.localPort = 0;
    ep.devicePort = device.localPort();
    LVX4420_workdata work(nullptr, ep);
    // A local port of 0 was asked for, so the port really bound has to be read back; the datagrams
    // below are sent to it.
    QVERIFY(work.commandPort() != 0);
    QSignalSpy reports(&work, &LVX4420_workdata::on_signals_Data);
    const QHostAddress panel("127.0.0.1");

    StatusPayload state = sampleState();
    const QByteArray fromStranger = state.toFrame(1);
    // Makes the device's report differ from the stranger's in one field, so the comparison at the
    // end tells which one was taken.
    state.layoutModeCode = 4;
    const QByteArray fromDevice = state.toFrame(1);

    // A panel with no device selected takes nothing.
    LVX4420_workdata unselected(nullptr, ep);
    QSignalSpy unselectedReports(&unselected, &LVX4420_workdata::on_signals_Data);
    device.writeDatagram(fromDevice, panel, unselected.commandPort());

    work.setTarget("127.0.0.1", 0xA1, 0xFF);
    work.sendReadAll(1);
    QTRY_VERIFY(device.hasPendingDatagrams());
    QByteArray request(64, '\0');
    // readDatagram returns the number of bytes read, and the buffer is cut to it before comparing.
    request.truncate(int(device.readDatagram(request.data(), request.size())));
    QCOMPARE(request, QByteArray::fromHex("a56c1400a1ff0100000000000000000032f802ae"));

    // A stranger's report, other frames from the device, then the real report
    // split over two datagrams.
    stranger.writeDatagram(fromStranger, panel, work.commandPort());
    // Right device, but code 0x33 instead of 0x32. The 800 body bytes make it longer than a
    // minimal report, so size cannot be why it is passed over.
    device.writeDatagram(lv::makeFrame(0xA1, 0xFF, 1, 0x33, QByteArray(800, '\0')), panel,
                         work.commandPort());
    // Right code, but 81 instead of A1 in the device byte.
    device.writeDatagram(lv::makeFrame(0x81, 0xFF, 1, 0x32, QByteArray(800, '\0')), panel,
                         work.commandPort());
    // 500 bytes are no complete frame, so they must be kept until the second datagram brings the
    // rest.
    device.writeDatagram(fromDevice.left(500), panel, work.commandPort());
    device.writeDatagram(fromDevice.mid(500), panel, work.commandPort());
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toByteArray(), fromDevice);
    // The stranger's report and the unselected panel's datagram were sent
    // before the device's, so they have been handled by now.
    QCOMPARE(reports.count(), 1);
    QCOMPARE(unselectedReports.count(), 0);
}

void TstStatus::reportsFromTheLearnedPort()
{
    // Two sockets on the selected device's address: the port of the first
    // whole report is learned, and reports from the other port are not taken
    // (another program on the device's host cannot speak for it). Partial
    // bytes of the other port never join the learned port's frames, and a
    // false header before a report holds nothing back.
    QUdpSocket first, second;
    QVERIFY(first.bind(QHostAddress("127.0.0.3"), 0));
    QVERIFY(second.bind(QHostAddress("127.0.0.3"), 0));
    LinkEndpoints ep;
    ep.localPort = 0;
    // The device port keeps its default, since nothing is sent from here; replies are told apart
    // by the port they come from.
    LVX4420_workdata work(nullptr, ep);
    work.setTarget("127.0.0.3", 0xA1, 0xFF);
    QSignalSpy reports(&work, &LVX4420_workdata::on_signals_Data);
    const auto send = [&](QUdpSocket &from, const QByteArray &bytes) {
        from.writeDatagram(bytes, QHostAddress::LocalHost, work.commandPort());
    };

    StatusPayload state = sampleState();
    const QByteArray split = state.toFrame(1);
    state.layoutModeCode = 4;
    const QByteArray whole = state.toFrame(1);
    state.layoutModeCode = 9;
    const QByteArray behindNoise = state.toFrame(1);

    // Half a report must not claim the port. The second socket sends the first whole one, so its
    // port is learned, and the rest of this report then comes from a port no longer accepted.
    send(first, split.left(400));
    send(second, whole);
    send(first, split.mid(400));
    // The false header announces 0x0420 = 1056 bytes, more than the 798 that arrive. A reader that
    // waited for the announced length would never deliver the report behind it.
    send(second, QByteArray("\xA5\x6C\x20\x04", 4) + behindNoise);
    QTRY_COMPARE(reports.count(), 2);
    QCOMPARE(reports.at(0).at(0).toByteArray(), whole);
    QCOMPARE(reports.at(1).at(0).toByteArray(), behindNoise);
    QCOMPARE(work.replyPort(), second.localPort());

    // Forgotten (the device was restarted): the next report's port is learned.
    work.forgetReplyPort();
    // Accepted now, though this port was refused before, and from here on the second socket is the
    // one left out.
    send(first, split);
    QTRY_COMPARE(reports.count(), 3);
    QCOMPARE(reports.at(2).at(0).toByteArray(), split);
    send(second, whole);
    send(first, behindNoise);
    QTRY_COMPARE(reports.count(), 4);
    // Had the second socket's report been taken, it would stand here, since it was sent first.
    QCOMPARE(reports.at(3).at(0).toByteArray(), behindNoise);
}

void TstStatus::unfinishedBytesAndTarget()
{
    // Over one stream (the serial line): a report behind a false header comes
    // out at once; half a report is dropped when another device is selected,
    // and kept when the same one is selected again.
    LinkEndpoints ep;
    ep.localPort = 0;
    LVX4420_workdata work(nullptr, ep);
    work.setTarget("0.0.0.0", 0xA1, 0xFF);
    QSignalSpy reports(&work, &LVX4420_workdata::on_signals_Data);
    const QByteArray report = sampleState().toFrame(0);

    work.receiveSerialBytes(QByteArray("\xA5\x6C\x20\x04", 4) + report);
    // No waiting is needed: receiveSerialBytes parses within the call, so the signal has already
    // come.
    QCOMPARE(reports.count(), 1);

    work.receiveSerialBytes(report.left(300));
    // Address and device bytes are all unchanged, so the 300 bytes already received stay and the
    // next call completes the report.
    work.setTarget("0.0.0.0", 0xA1, 0xFF);
    work.receiveSerialBytes(report.mid(300));
    QCOMPARE(reports.count(), 2);

    work.receiveSerialBytes(report.left(300));
    // Just the address differs, which is enough to drop the unfinished bytes. The rest then has no
    // header in front and yields no report.
    work.setTarget("192.168.1.20", 0xA1, 0xFF);
    work.receiveSerialBytes(report.mid(300));
    QCOMPARE(reports.count(), 2);
}

void TstStatus::overPty()
{
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QSerialPort port(pty.slavePath());
    QVERIFY(port.open(QIODevice::ReadWrite));
    LinkEndpoints ep;
    ep.localPort = 0;
    FourScren link(nullptr, ep);
    LVX4420_workdata work(nullptr, ep);
    // Both objects use the same port. It is declared before them, so it is destroyed after them
    // and their pointers stay valid.
    link.setSerialPort(&port);
    work.setSerialPort(&port);
    // Bytes read from the port reach the report parser through this signal.
    QObject::connect(&link, &FourScren::sendSerialData, &work,
                     &LVX4420_workdata::receiveSerialBytes);
    work.setTarget("0.0.0.0", 0xA1, 0xFF);
    QSignalSpy reports(&work, &LVX4420_workdata::on_signals_Data);

    work.sendReadAll(0);
    QByteArray request;
    // QTRY_COMPARE evaluates its expression anew on each try, so the += gathers pieces until all
    // 20 bytes are there.
    QTRY_COMPARE((request += pty.readAvailable()).size(), 20);
    QCOMPARE(request, QByteArray::fromHex("a56c1400a1ff0000000000000000000032f702ae"));

    const QByteArray report = sampleState().toFrame(0);
    // The report is 794 bytes long, so it goes out as seven pieces of 100 and one of 94; mid()
    // stops at the end by itself.
    for (int from = 0; from < report.size(); from += 100) {
        QVERIFY(pty.write(report.mid(from, 100)));
        QTest::qWait(1); // let the chunks arrive as separate reads
    }
    // One report for all the pieces proves that they were joined and that none was delivered
    // twice.
    QTRY_COMPARE(reports.count(), 1);
    QVERIFY(*StatusPayload::fromFrame(reports.at(0).at(0).toByteArray()) == sampleState());
}

QTEST_GUILESS_MAIN(TstStatus)
#include "tst_status.moc"
