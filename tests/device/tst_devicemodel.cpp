// The device model, driven with frames made by the frame builders.

#include "device/devicemodel.h"
#include "link/deviceentry.h"
#include "link/frame.h"
#include "protocol/commandtable.h"
#include "protocol/frames.h"
#include "protocol/tables.h"

#include <QtTest>

using namespace lv;

namespace
{

// Frames of the device's address over UDP.
const FrameTarget T{};

// The builders in frames choose code and body together; this one takes any pair, so a row can send
// an unknown code, a body of the wrong length or another first address byte in an otherwise
// well-formed frame.
QByteArray command(quint8 code, const QByteArray &body, uchar addr1 = DeviceAddress1)
{
    return makeFrame(addr1, DeviceAddress2, 1, code, body);
}

} // namespace

// Each slot, and each pass over a data row, builds its own DeviceModel, so no test depends on what
// another applied or on the order they run in.
class TestDeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void factoryState();
    void badInputLeavesStateAlone_data();
    void badInputLeavesStateAlone();
    void rangesOfTheSharedTable_data();
    void rangesOfTheSharedTable();
    void routeFollowsWorkMode();
    void mastersSetEveryWindow();
    void presetsAndDefault();
    void repliesReadByTheLink();
};

// Reads a model to which no frame has been applied. presetsAndDefault leans on the same state: an
// unused preset and a reset must both lead back to it.
void TestDeviceModel::factoryState()
{
    const DeviceModel device(QStringLiteral("BENCH"));
    const StatusPayload &s = device.status();
    QCOMPARE(s.layoutModeCode, quint8(160));
    // The status holds a format code, not a list position, so it goes through outputFormatIndex
    // before it is compared with position 0.
    QCOMPARE(outputFormatIndex(s.outputFormatCode), 0); // 1080p60
    QCOMPARE(s.deviceName, QStringLiteral("BENCH"));
    QVERIFY(s.allUmd && s.allAudioMeters && s.audioAlarm && s.timeCode && s.formatStatus);
    QVERIFY(!s.border && !s.locked && !s.dhcp && !s.switcherMode);
    QCOMPARE(s.audioSource, quint8(0));
    // Windows and outputs count from 1 while the arrays count from 0: n = 0 must show source 1 and
    // "SDI 1", n = 15 source 16 and "SDI 16".
    for (int n = 0; n < 16; ++n) {
        const WindowStatus &w = s.windows[size_t(n)];
        QCOMPARE(int(w.source), n + 1);
        QCOMPARE(int(s.switcherSource[size_t(n)]), n + 1);
        QCOMPARE(w.umdText, QStringLiteral("SDI %1").arg(n + 1));
        QVERIFY(w.umd && w.audioMeter);
        QCOMPARE(w.channelPair, quint8(0));
        // QCOMPARE wants the same type on both sides, hence the casts of the colour numbers to
        // quint8.
        for (quint8 text : {w.umdTextColor, w.formatTextColor, w.timeCodeTextColor})
            QCOMPARE(text, quint8(colorByName("White")));
        for (quint8 back :
             {w.umdBackgroundColor, w.formatBackgroundColor, w.timeCodeBackgroundColor})
            QCOMPARE(back, quint8(colorByName("Black")));
    }
}

// Each row breaks one rule and keeps the rest of the frame in order, so a refusal can be traced to
// that rule. Rows sit just outside a limit where there is one, such as window 17 or channel pair
// 8.
void TestDeviceModel::badInputLeavesStateAlone_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("layout 17") << frames::layoutMode(T, 17);
    // windowSource takes the input first and the window second, so this row is input 0 to window 5
    // and the next is input 3 to window 17.
    QTest::newRow("route input 0") << frames::windowSource(T, 0, 5);
    QTest::newRow("route window 17") << frames::windowSource(T, 3, 17);
    // umdSwitch takes the window first and the state second, the reverse of the order a route
    // uses.
    QTest::newRow("umd state 2") << frames::umdSwitch(T, 1, 2);
    QTest::newRow("umd window 17") << frames::umdSwitch(T, 17, 0);
    QTest::newRow("meter window 0") << frames::audioMeterSwitch(T, 0, 0);
    // Window 0 means every window only for the colour commands.
    QTest::newRow("umd window 0") << frames::umdSwitch(T, 0, 0);
    QTest::newRow("umd text window 0") << frames::umdText(T, 0, QStringLiteral("ALL"));
    QTest::newRow("channel pair 8") << frames::windowAudioChannel(T, 1, 8);
    QTest::newRow("audio source 17") << frames::audioSource(T, 17);
    QTest::newRow("colour 16") << frames::umdTextColor(T, 1, 16);
    QTest::newRow("colour window 17") << frames::timeCodeTextColor(T, 17, 1);
    QTest::newRow("border 2") << frames::borderColor(T, 2);
    QTest::newRow("umd-all 5") << frames::allUmd(T, 5);
    QTest::newRow("work mode 2") << frames::workMode(T, 2);
    QTest::newRow("format code 0") << frames::outputFormat(T, 0);
    QTest::newRow("save preset 3") << frames::saveCustom(T, 3);
    QTest::newRow("load preset 0") << frames::loadCustom(T, 0);
    // Twelve address bytes come before the mode byte; the mode, 2, is the part that must be
    // refused.
    QTest::newRow("network mode 2") << frames::ipConfig(T, QByteArray(12, '\1'), 2);
    // The code and body are those of a layout 4 command, leaving the first address byte as the
    // reason to ignore it.
    QTest::newRow("other address") << command(CmdLayoutMode, QByteArray(1, 4), 0x00);
    QTest::newRow("unknown code") << command(0x77, QByteArray(1, 1));
    // Both bytes hold the usable value 4, so it is the length that must be checked, not just the
    // first byte.
    QTest::newRow("layout, two body bytes") << command(CmdLayoutMode, QByteArray(2, 4));
    QTest::newRow("route, one body byte") << command(CmdWindowSource, QByteArray(1, 4));
    // Eleven bytes: eight fixed ones, then three of text. A character takes two bytes, so the last
    // one is cut in half.
    QTest::newRow("umd text, odd length")
        << command(CmdUmdText, QByteArray::fromHex("0101000100010001414242"));
    // Ten bytes from the hex text plus sixteen more, less the eight fixed ones, leave eighteen
    // bytes of text: nine characters, one more than fits.
    QTest::newRow("umd text, 9 characters")
        << command(CmdUmdText, QByteArray::fromHex("01010001000100014100") + QByteArray(16, 'B'));
    // At two bytes a character, 66 bytes make 33 characters.
    QTest::newRow("name, 33 characters") << command(CmdCustomName, QByteArray(66, 'A'));
    // repliesReadByTheLink shows the discovery request being answered; here one body byte makes
    // the model ignore it.
    QTest::newRow("discovery code with a body")
        << makeFrame(DiscoveryAddress1, DiscoveryAddress2, 1, DiscoveryCode, QByteArray(1, 0));
    // A good layout 4 frame with its third byte from the end raised by one after the sum was made.
    // Even if that byte wraps round to 0 it differs from the right one.
    QByteArray badSum = frames::layoutMode(T, 4);
    badSum[badSum.size() - 3] = char(badSum[badSum.size() - 3] + 1);
    QTest::newRow("bad checksum") << badSum;
}

// A refused frame must leave three traces alone or clear: the state is unchanged, no reply is
// asked for, and the outcome says why in a text that starts with "ignored".
void TestDeviceModel::badInputLeavesStateAlone()
{
    QFETCH(QByteArray, frame);
    DeviceModel device;
    // This has to be a copy. Bound as a reference it could follow the model's own state, and the
    // comparison at the end would then compare that state with itself.
    const StatusPayload before = device.status();
    const DeviceModel::Outcome outcome = device.apply(frame);
    QVERIFY(!outcome.accepted);
    QCOMPARE(outcome.reply, DeviceModel::Reply::None);
    QVERIFY2(outcome.what.startsWith(QLatin1String("ignored")), qPrintable(outcome.what));
    QVERIFY(device.status() == before);
}

// Every ranged command takes the ends of each value's range from the table the
// controller checks its arguments with, and ignores the values just outside.
void TestDeviceModel::rangesOfTheSharedTable_data()
{
    // The code is held as an int so that the loop can reach 256 and stop; a quint8 counter would
    // wrap from 255 to 0 and never end.
    QTest::addColumn<int>("code");
    for (int code = 0; code < 256; ++code) {
        // Codes without ranged values yield a null pointer and get no row. A command added to the
        // table is therefore tested without a change here.
        if (const CommandRanges *r = commandRanges(quint8(code)))
            QTest::newRow(r->name) << code;
    }
}

void TestDeviceModel::rangesOfTheSharedTable()
{
    QFETCH(int, code);
    // The rows were made from codes whose lookup was not null, so there is an entry to
    // dereference.
    const CommandRanges &r = *commandRanges(quint8(code));
    // The body around the values: the address bytes of the network settings,
    // the fixed bytes of a UMD text (whose text is then empty).
    const int length = code == CmdUmdText ? 8 : r.offset + r.count;
    // Zero bytes stand in for whatever the ranges do not cover; the two commands with fixed or
    // address bytes replace this body below.
    QByteArray lowest(length, '\0');
    if (code == CmdUmdText)
        lowest = QByteArray::fromHex("0001000100010001");
    if (code == CmdIpConfig)
        lowest = QByteArray::fromHex("0a000005ff0000000a00000100");
    // This must follow the replacements above, which would overwrite it. With each value at its
    // low end, a refusal in the loop below can come from the one value being varied.
    for (int i = 0; i < r.count; ++i)
        lowest[r.offset + i] = char(r.values[i].lo);

    for (int i = 0; i < r.count; ++i) {
        const ValueRange range = r.values[i];
        // A range of 1 to 16 is tried with 0, 1, 16 and 17. The outer two must be ignored and the
        // inner two accepted.
        for (const int value : {range.lo - 1, range.lo, range.hi, range.hi + 1}) {
            // The value travels in one byte. Without this skip, -1 would be sent as 255 and 256 as
            // 0, and the result would be judged against the wrong number.
            if (value < 0 || value > 255)
                continue;
            QByteArray body = lowest;
            body[r.offset + i] = char(value);
            // A new model for each value keeps an accepted command, such as a work mode or lock,
            // from affecting the next one.
            DeviceModel device;
            const DeviceModel::Outcome outcome = device.apply(command(quint8(code), body));
            // Acceptance has to equal membership in the range, so a wrongly accepted value fails
            // just as a wrongly refused one does. The message names the value and gives the
            // model's reason.
            QVERIFY2(outcome.accepted == range.contains(value),
                     qPrintable(QStringLiteral("%1 = %2: %3")
                                    .arg(QLatin1String(r.valueNames[i]))
                                    .arg(value)
                                    .arg(outcome.what)));
        }
    }
}

// One route command has two targets. In the starting mode it sets the window's source; after work
// mode 1 it sets the output's source, and the other array keeps its value each time.
void TestDeviceModel::routeFollowsWorkMode()
{
    DeviceModel device;
    QVERIFY(device.apply(frames::windowSource(T, 9, 2)).accepted);
    QCOMPARE(device.status().windows[1].source, quint8(9));
    QCOMPARE(device.status().switcherSource[1], quint8(2));

    QVERIFY(device.apply(frames::workMode(T, 1)).accepted);
    QVERIFY(device.apply(frames::windowSource(T, 12, 2)).accepted);
    // Still the 9 from the first route: input 12 went to the output alone.
    QCOMPARE(device.status().windows[1].source, quint8(9));
    QCOMPARE(device.status().switcherSource[1], quint8(12));

    // Output 2 goes from input 12 back to input 2, its own number.
    QVERIFY(device.apply(frames::oneToOne(T)).accepted);
    QCOMPARE(device.status().switcherSource[1], quint8(2));
}

void TestDeviceModel::mastersSetEveryWindow()
{
    DeviceModel device;
    device.apply(frames::allUmd(T, 0));
    // Sent after the master switch, this turns window 4 on again, at index 3, while the master
    // flag itself stays off.
    device.apply(frames::umdSwitch(T, 4, 1));
    device.apply(frames::allAudioMeters(T, 0));
    const StatusPayload &s = device.status();
    QVERIFY(!s.allUmd && !s.allAudioMeters);
    for (int n = 0; n < 16; ++n) {
        QCOMPARE(s.windows[size_t(n)].umd, n == 3);
        QVERIFY(!s.windows[size_t(n)].audioMeter);
    }
}

void TestDeviceModel::presetsAndDefault()
{
    DeviceModel device(QStringLiteral("BENCH"));
    // Copies are taken here and for the saved state, because the model changes between taking them
    // and comparing.
    const StatusPayload factory = device.status();
    device.apply(frames::layoutMode(T, 4));
    device.apply(frames::customName(T, QStringLiteral("ONE")));
    device.apply(frames::saveCustom(T, 1));
    const StatusPayload saved = device.status();
    // Moves the state away from what was saved. Without it the load below would pass even if it
    // did nothing.
    device.apply(frames::layoutMode(T, 9));

    QVERIFY(device.apply(frames::loadCustom(T, 1)).accepted);
    QVERIFY(device.status() == saved);
    QVERIFY(device.apply(frames::loadCustom(T, 2)).accepted);
    QVERIFY(device.status() == factory); // never saved
    // Leaves the factory state first, so that the reset which follows has something to undo.
    device.apply(frames::loadCustom(T, 1));
    QVERIFY(device.apply(frames::loadDefault(T)).accepted);
    QVERIFY(device.status() == factory);
    // A reset keeps the presets.
    device.apply(frames::loadCustom(T, 1));
    QVERIFY(device.status() == saved);
}

void TestDeviceModel::repliesReadByTheLink()
{
    DeviceModel device(QStringLiteral("A-B"));
    const DeviceModel::Outcome readAll = device.apply(frames::readAll(T));
    QCOMPARE(readAll.reply, DeviceModel::Reply::Status);
    device.apply(frames::umdText(T, 3, QStringLiteral("CAM")));
    // Parses the model's status frame with the link's own reader, so both sides must agree on the
    // layout of the frame. The check after it ends the test before an empty result is
    // dereferenced.
    const std::optional<StatusPayload> read = StatusPayload::fromFrame(device.statusFrame(1));
    QVERIFY(read);
    QVERIFY(*read == device.status());
    // Window 3 is index 2. Comparing the text itself shows that the command took effect, which the
    // equality above cannot.
    QCOMPARE(read->windows[2].umdText, QStringLiteral("CAM"));

    QCOMPARE(device.apply(frames::discovery(1)).reply, DeviceModel::Reply::Discovery);
    // The answer is read as the link reads one; a '-' in the name would end
    // it early, so the answer carries a blank there.
    const std::optional<DeviceEntry> answer =
        readDiscoveryAnswer(device.discoveryAnswer(1), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(answer);
    // The device is called "A-B"; the entry holds the name with a blank for the '-'.
    QCOMPARE(answer->nameBytes(), QByteArray("A B"));
    QCOMPARE(answer->ip, QHostAddress(QHostAddress::LocalHost).toIPv4Address());
}

QTEST_GUILESS_MAIN(TestDeviceModel)
#include "tst_devicemodel.moc"
