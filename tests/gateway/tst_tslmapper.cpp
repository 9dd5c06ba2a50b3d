// The TSL mapper against a device model in the same process: what it sends
// for display messages and device replies, step by step.

#include "device/devicemodel.h"
#include "protocol/frames.h"
#include "tools/gateway/tslmapper.h"

#include <QtTest>

namespace
{

tsl::Tally tallyNamed(const QString &name)
{
    if (name == QLatin1String("red"))
        return tsl::Tally::Red;
    if (name == QLatin1String("green"))
        return tsl::Tally::Green;
    if (name == QLatin1String("amber"))
        return tsl::Tally::Amber;
    return tsl::Tally::Off;
}

} // namespace

class TestTslMapper : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
};

// Steps, run in order:
//   "tsl I LABEL TALLY"   a display message for index I
//   "reply"               the device's state reaches the mapper
//   "restart"             the device restarts in its factory state
//   "set W BG TEXT"       someone else sets window W's colours
//   "route I W"           someone else shows input I in window W
// `windows`: "W TEXT BG/TEXTCOLOUR" for each window checked at the end;
// `sends`: the frames the mapper sent in all.
void TestTslMapper::steps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<int>("sends");

    QTest::newRow("tally on, then off: own colours back")
        << QStringList{"reply", "tsl 2 CAM red", "reply", "tsl 2 CAM off", "reply"}
        << QStringList{"2 CAM 0/7"} << 3; // text, background red, background back
    QTest::newRow("a sender repeating itself sends nothing more")
        << QStringList{"reply",           "tsl 2 CAM green", "reply",
                       "tsl 2 CAM green", "reply",           "tsl 2 CAM green"}
        << QStringList{"2 CAM 4/0"} << 3;
    QTest::newRow("a device restart: label and tally put back at the next reply")
        << QStringList{"reply", "tsl 2 CAM red", "reply", "restart", "reply"}
        << QStringList{"2 CAM 2/7"} << 4;
    QTest::newRow("colours set elsewhere under a tally: the tally back, and tally off "
                  "restores them")
        << QStringList{"reply", "tsl 2 CAM red", "reply", "set 2 5 1",
                       "reply", "tsl 2 CAM off", "reply"}
        << QStringList{"2 CAM 5/1"} << 6;
    QTest::newRow("a reroute: the window takes its new input's label and tally")
        << QStringList{"reply", "tsl 2 TWO red", "tsl 7 SEVEN green", "reply", "route 7 2", "reply"}
        << QStringList{"2 SEVEN 4/0", "7 SEVEN 4/0"} << 8;
    QTest::newRow("before the device is known nothing is sent; its first reply applies all")
        << QStringList{"tsl 3 LIVE amber", "reply"} << QStringList{"3 LIVE 6/0"} << 3;
}

void TestTslMapper::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, windows);
    QFETCH(int, sends);

    DeviceModel device;
    int sent = 0;
    const lv::FrameTarget t;
    TslMapper mapper(
        TslMapper::Mode::Inputs,
        [&](int window, const QString &text) {
            ++sent;
            device.apply(lv::frames::umdText(t, window, text));
        },
        [&](int window, TslMapper::Attribute attribute, int colour) {
            ++sent;
            device.apply(attribute == TslMapper::Attribute::TextColour
                             ? lv::frames::umdTextColor(t, window, colour)
                             : lv::frames::umdBackgroundColor(t, window, colour));
        });
    for (const QString &step : steps) {
        const QStringList w = step.split(QLatin1Char(' '));
        if (w[0] == QLatin1String("tsl")) {
            mapper.display(w[1].toInt(), w[2], tallyNamed(w[3]));
        } else if (w[0] == QLatin1String("reply")) {
            // Everything sent has reached the device: every value settled.
            mapper.deviceState(device.status(), [](int, TslMapper::Attribute) { return true; });
        } else if (w[0] == QLatin1String("restart")) {
            device = DeviceModel();
        } else if (w[0] == QLatin1String("set")) {
            device.apply(lv::frames::umdBackgroundColor(t, w[1].toInt(), w[2].toInt()));
            device.apply(lv::frames::umdTextColor(t, w[1].toInt(), w[3].toInt()));
        } else if (w[0] == QLatin1String("route")) {
            device.apply(lv::frames::windowSource(t, w[1].toInt(), w[2].toInt()));
        }
    }
    for (const QString &expected : windows) {
        const int n = expected.section(QLatin1Char(' '), 0, 0).toInt();
        const WindowStatus &ws = device.status().windows[size_t(n - 1)];
        QCOMPARE(QStringLiteral("%1 %2 %3/%4")
                     .arg(n)
                     .arg(ws.umdText)
                     .arg(ws.umdBackgroundColor)
                     .arg(ws.umdTextColor),
                 expected);
    }
    QCOMPARE(sent, sends);
}

QTEST_GUILESS_MAIN(TestTslMapper)
#include "tst_tslmapper.moc"
