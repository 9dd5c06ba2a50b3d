// Which queued frames merge, and the pacer's pace and holds.

#include "device/commands.h"
#include "device/framepacer.h"
#include "device/framequeue.h"
#include "protocol/commandtable.h"
#include "protocol/frames.h"
#include "protocol/tables.h"

#include <QtTest>

using namespace lv;

namespace
{

using Lines = QList<QStringList>;

// Plans each command line and joins the resulting frames into one list in sending order. A line
// may plan to more than one frame, so positions match the lines only while each gives a single
// frame.
QList<QByteArray> framesOf(const Lines &lines)
{
    QList<QByteArray> frames;
    for (const QStringList &words : lines) {
        for (const QByteArray &frame : planCommand(words).frames(FrameTarget{}))
            frames.append(frame);
    }
    return frames;
}

// Splits at each blank without quoting, so a text argument in these tests has to be one word, and
// two blanks in a row would give an empty word.
QStringList split(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

Lines lines(std::initializer_list<const char *> texts)
{
    Lines out;
    for (const char *t : texts)
        out.append(split(t));
    return out;
}

} // namespace

// Lets a Lines value travel through QVariant, which addColumn and QFETCH use for the table's
// columns. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Lines)

class TestFrameQueue : public QObject
{
    Q_OBJECT

private slots:
    void merges_data();
    void merges();
    void paceAndHold();
};

// The first column holds the commands in the order they are queued, the second the entries that
// must be left in the queue, in sending order.
void TestFrameQueue::merges_data()
{
    QTest::addColumn<Lines>("queued");
    QTest::addColumn<Lines>("waiting");

    // Text B arrives last but goes out first, because it takes over the place of text A ahead of
    // the layout.
    QTest::newRow("newest value in the older one's place")
        << lines({"umd-text 3 A", "layout 4", "umd-text 3 B"})
        << lines({"umd-text 3 B", "layout 4"});
    QTest::newRow("other windows do not merge")
        << lines({"umd 3 on", "umd 4 off", "umd 3 off"}) << lines({"umd 3 off", "umd 4 off"});
    // In the first frame's place, the last one would leave before the master switch, which sets
    // all windows, and its value would be overwritten.
    QTest::newRow("a master switch between: to the end")
        << lines({"umd 3 on", "umd-all off", "umd 3 off"})
        << lines({"umd 3 on", "umd-all off", "umd 3 off"});
    // Window 0 addresses all windows for colours. Moved to the front, Green would be painted over
    // and window 3 would end up Black.
    QTest::newRow("the same colour for all windows between: to the end")
        << lines({"color umd-background 3 Red", "color umd-background 0 Black",
                  "color umd-background 3 Green"})
        << lines({"color umd-background 3 Red", "color umd-background 0 Black",
                  "color umd-background 3 Green"});
    QTest::newRow("another colour kind between: merged")
        << lines({"color umd-background 3 Red", "color umd-text 0 Black",
                  "color umd-background 3 Green"})
        << lines({"color umd-background 3 Green", "color umd-text 0 Black"});
    // A route sets a window or an output depending on the work mode, so moving it across the
    // switch would change its target.
    QTest::newRow("work mode between: never merged across")
        << lines({"route 2 1", "work-mode switcher", "route 3 1"})
        << lines({"route 2 1", "work-mode switcher", "route 3 1"});
    QTest::newRow("preset load between: never merged across")
        << lines({"layout 4", "load-preset 1", "layout 9"})
        << lines({"layout 4", "load-preset 1", "layout 9"});
    QTest::newRow("ordered commands themselves never merge")
        << lines({"lock on", "lock off"}) << lines({"lock on", "lock off"});
    // The request overtakes the layout queued before it, and the second request adds no entry.
    QTest::newRow("read-all first, once")
        << lines({"layout 4", "status", "status"}) << lines({"status", "layout 4"});
}

void TestFrameQueue::merges()
{
    QFETCH(Lines, queued);
    QFETCH(Lines, waiting);
    FrameQueue q;
    for (QStringList words : queued) {
        // "status" stands for a read-all request.
        const QList<QByteArray> frames = words == QStringList{QStringLiteral("status")}
                                             ? QList<QByteArray>{frames::readAll(FrameTarget{})}
                                             : framesOf({words});
        for (const QByteArray &frame : frames) {
            // A code without a table row is queued with no hold instead of following a null
            // pointer.
            const CommandSpec *row = commandSpec(uchar(frame[CodeOffset]));
            // Accepted here also means merged: enqueue must return true for a frame that replaces
            // an older one or repeats a request.
            QVERIFY(q.enqueue(frame, row ? row->holdMs : 0));
        }
    }
    // Expected entries are built by the same planner and compared byte for byte with the queued
    // frames; the hold times are not compared.
    QList<QByteArray> expected;
    for (const QStringList &words : waiting) {
        if (words == QStringList{QStringLiteral("status")})
            expected.append(frames::readAll(FrameTarget{}));
        else
            expected.append(framesOf({words}));
    }
    QList<QByteArray> actual;
    for (const FrameQueue::Entry &e : q.entries())
        actual.append(e.frame);
    QCOMPARE(actual, expected);
}

void TestFrameQueue::paceAndHold()
{
    // Frames leave at most one per gap; after a preset load nothing leaves
    // for the loading time, then holdEnded asks for the loaded state.
    QList<QByteArray> sent;
    QElapsedTimer clock;
    QList<qint64> times;
    // The pacer hands over each frame through this callback. Both lists grow together, so times[i]
    // is the moment sent[i] left.
    FramePacer pacer([&](const QByteArray &frame) {
        sent.append(frame);
        times.append(clock.elapsed());
    });
    // Connected before anything is queued, so the signal cannot be missed.
    QSignalSpy ended(&pacer, &FramePacer::holdEnded);
    clock.start();
    const QList<QByteArray> frames = framesOf(lines({"layout 4", "umd 3 on", "load-preset 2"}));
    QVERIFY(pacer.enqueue(frames[0]));
    QVERIFY(pacer.enqueue(frames[1]));
    QVERIFY(pacer.enqueue(frames[2], commandSpec(CmdLoadCustom)->holdMs));
    // Queued behind the preset load, so it must sit out the hold and must not merge with the
    // layout 4 queued earlier.
    QVERIFY(pacer.enqueue(framesOf(lines({"layout 9"}))[0]));
    QTRY_COMPARE(sent.size(), 3);
    // The clock counts whole milliseconds, so a gap can read one short.
    QVERIFY(times[1] - times[0] >= FramePacer::MinGapMs - 1);
    QVERIFY(ended.wait(commandSpec(CmdLoadCustom)->holdMs + 2000));
    QTRY_COMPARE(sent.size(), 4);
    // Measured from the load's own departure to the next frame, with 5 ms of slack for timer
    // rounding.
    QVERIFY2(times[3] - times[2] >= commandSpec(CmdLoadCustom)->holdMs - 5,
             qPrintable(QString::number(times[3] - times[2])));
}

QTEST_GUILESS_MAIN(TestFrameQueue)
#include "tst_framequeue.moc"
