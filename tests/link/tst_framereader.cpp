// The frame reader: whatever way the bytes are cut, joined or mixed with
// garbage, every whole valid frame comes out once, in order.

#include "link/frame.h"
#include "link/framereader.h"

#include <QRandomGenerator>
#include <QtTest>

namespace
{

QByteArray frame(quint8 code, const QByteArray &body)
{
    return lv::makeFrame(0xA1, 0xFF, 1, code, body);
}

// Feeds `stream` cut at the given positions and returns what came out.
QList<QByteArray> feedCut(FrameReader &reader, const QByteArray &stream, QList<int> cuts)
{
    QList<QByteArray> out;
    cuts.append(int(stream.size()));
    int from = 0;
    for (int cut : cuts) {
        reader.collect(stream.constData() + from, cut - from,
                       [&](const QByteArray &f) { out << f; });
        from = cut;
    }
    return out;
}

QList<QByteArray> feedAll(const QByteArray &stream)
{
    FrameReader reader;
    return feedCut(reader, stream, {});
}

} // namespace

class TstFrameReader : public QObject
{
    Q_OBJECT

private slots:
    void splitAtEveryPosition();
    void byteByByte();
    void streams_data();
    void streams();
    void nineteenBytesAreKept();
    void bufferBound();
    void hugeDatagram();
    void randomChunksOfMixedStream();
    void reentrantDeliveryKeepsOrder();
};

void TstFrameReader::splitAtEveryPosition()
{
    const QByteArray a = frame(0x32, QByteArray(800, 'a'));
    const QByteArray b = frame(0x33, QByteArray(1, 4));
    const QByteArray stream = a + b;
    for (int cut = 0; cut <= stream.size(); ++cut) {
        FrameReader reader;
        const QList<QByteArray> out = feedCut(reader, stream, {cut});
        QCOMPARE(out, (QList<QByteArray>{a, b}));
        QCOMPARE(reader.pending(), 0);
    }
}

void TstFrameReader::byteByByte()
{
    const QByteArray a = frame(0x32, QByteArray(900, '\xA5'));
    const QByteArray b = frame(0x05, QByteArray("\x6C\xA5\x6C\x14\x00", 5));
    const QByteArray stream = QByteArray("\xA5\x6C\x20\x00junk", 8) + a + b + a;
    QList<int> cuts;
    for (int i = 1; i < stream.size(); ++i)
        cuts << i;
    FrameReader reader;
    QCOMPARE(feedCut(reader, stream, cuts), (QList<QByteArray>{a, b, a}));
    QCOMPARE(reader.pending(), 0);
}

void TstFrameReader::streams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("frames");

    const QByteArray readAll = QByteArray::fromHex("a56c1400a1ff0100000000000000000032f802ae");
    const QByteArray a = frame(0x32, QByteArray(10, 'x'));
    const QByteArray b = frame(0x34, QByteArray("\x03\x05", 2));
    QByteArray badSum = a;
    badSum[badSum.size() - 3] = char(badSum.at(badSum.size() - 3) ^ 1);
    QByteArray badTrailer = a;
    badTrailer[badTrailer.size() - 1] = 0x00;

    QTest::newRow("worked example") << readAll << QList<QByteArray>{readAll};
    QTest::newRow("two frames joined") << a + b << QList<QByteArray>{a, b};
    QTest::newRow("frame then 3 bytes of next")
        << a + b.left(3) + b.mid(3) << QList<QByteArray>{a, b};
    QTest::newRow("garbage before") << QByteArray("garbage\xA5\xA5", 9) + a << QList<QByteArray>{a};
    QTest::newRow("garbage between") << a + QByteArray(37, '\x6C') + b << QList<QByteArray>{a, b};
    QTest::newRow("false header with plausible length before")
        << QByteArray("\xA5\x6C\x30\x00", 4) + a + b << QList<QByteArray>{a, b};
    QTest::newRow("length below 20")
        << QByteArray("\xA5\x6C\x13\x00", 4) + a << QList<QByteArray>{a};
    QTest::newRow("length zero") << QByteArray("\xA5\x6C\x00\x00", 4) + a << QList<QByteArray>{a};
    QTest::newRow("length above 1056")
        << QByteArray("\xA5\x6C\x21\x04", 4) + a << QList<QByteArray>{a};
    QTest::newRow("length 0xFFFF") << QByteArray("\xA5\x6C\xFF\xFF", 4) + a << QList<QByteArray>{a};
    QTest::newRow("bad checksum skipped") << badSum + b << QList<QByteArray>{b};
    QTest::newRow("bad trailer skipped") << badTrailer + b << QList<QByteArray>{b};
    QTest::newRow("false header inside a frame")
        << frame(0x0F, QByteArray("\xA5\x6C\x30\x00", 4)) + b
        << QList<QByteArray>{frame(0x0F, QByteArray("\xA5\x6C\x30\x00", 4)), b};
    QTest::newRow("frame inside a broken frame")
        << QByteArray("\xA5\x6C\x40\x00", 4) + b + QByteArray(60, '\0') << QList<QByteArray>{b};
    QTest::newRow("longest frame") << frame(0x32, QByteArray(1036, 'm'))
                                   << QList<QByteArray>{frame(0x32, QByteArray(1036, 'm'))};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
}

void TstFrameReader::streams()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, frames);
    QCOMPARE(feedAll(stream), frames);
}

void TstFrameReader::nineteenBytesAreKept()
{
    const QByteArray a = frame(0x32, QByteArray());
    FrameReader reader;
    QCOMPARE(feedCut(reader, a.left(19), {}).size(), 0);
    QCOMPARE(reader.pending(), 19);
    QCOMPARE(feedCut(reader, a.mid(19), {}), QList<QByteArray>{a});
    QCOMPARE(reader.pending(), 0);
}

void TstFrameReader::bufferBound()
{
    // A header announcing 1056 bytes that never come true: the reader keeps
    // fewer than 1056 undecided bytes at any time and still finds the frame
    // hidden behind it.
    const QByteArray a = frame(0x32, QByteArray(5, 'x'));
    FrameReader reader;
    QList<QByteArray> out;
    const auto take = [&](const QByteArray &f) { out << f; };
    reader.collect("\xA5\x6C\x20\x04", 4, take);
    for (int i = 0; i < 2000; ++i) {
        reader.collect("\x01", 1, take);
        QVERIFY(reader.pending() < lv::MaxFrameSize);
    }
    reader.collect(a.constData(), int(a.size()), take);
    QCOMPARE(out, QList<QByteArray>{a});
    QVERIFY(reader.pending() < lv::MinFrameSize);
}

void TstFrameReader::hugeDatagram()
{
    // A maximal UDP datagram of false headers, with one frame near its end.
    // Impossible lengths are skipped at once; a plausible one (1024) holds the
    // bytes after it until they are there to be checked, never more than one
    // frame's worth, and the frame behind it is not lost.
    QByteArray stream;
    while (stream.size() < 65507 - 40)
        stream += QByteArray("\xA5\x6C\x00\x04\xA5\x6C\xFF\x03", 8);
    const QByteArray a = frame(0x32, QByteArray(3, 'z'));
    stream += a;
    FrameReader reader;
    QCOMPARE(feedCut(reader, stream, {}).size(), 0);
    QVERIFY(reader.pending() < lv::MaxFrameSize);
    QCOMPARE(feedCut(reader, QByteArray(lv::MaxFrameSize, '\0'), {}), QList<QByteArray>{a});
    QVERIFY(reader.pending() < lv::MinFrameSize);

    QByteArray impossible;
    while (impossible.size() < 65507 - 40)
        impossible += QByteArray("\xA5\x6C\xFF\xFF\xA5\x6C\x13\x00", 8);
    QCOMPARE(feedAll(impossible + a), QList<QByteArray>{a});
}

void TstFrameReader::randomChunksOfMixedStream()
{
    QRandomGenerator rng(4420);
    QList<QByteArray> frames;
    QByteArray stream;
    for (int i = 0; i < 200; ++i) {
        const int kind = int(rng.bounded(4));
        if (kind == 0) {
            stream += QByteArray("\xA5\x6C", 2) + char(rng.bounded(256)) + char(rng.bounded(5));
        } else if (kind == 1) {
            for (int k = int(rng.bounded(30)); k > 0; --k)
                stream += char(rng.bounded(256));
        } else {
            QByteArray body(int(rng.bounded(900)), '\0');
            for (char &c : body)
                c = char(rng.bounded(256));
            frames << frame(quint8(rng.bounded(256)), body);
            stream += frames.last();
        }
    }
    // Random garbage may itself happen to hold frames; the ones we made must
    // all come out, in order.
    QList<int> cuts;
    for (int pos = int(rng.bounded(50)); pos < stream.size(); pos += 1 + int(rng.bounded(300)))
        cuts << pos;
    FrameReader reader;
    const QList<QByteArray> out = feedCut(reader, stream, cuts);
    int next = 0;
    for (const QByteArray &f : out) {
        if (next < frames.size() && f == frames.at(next))
            ++next;
    }
    QCOMPARE(next, frames.size());
}

void TstFrameReader::reentrantDeliveryKeepsOrder()
{
    const QByteArray a = frame(1, {}), b = frame(2, {}), c = frame(3, {});
    FrameReader reader;
    QList<QByteArray> out;
    std::function<void(const QByteArray &)> take = [&](const QByteArray &f) {
        out << f;
        if (f == a) // a receiver that handles more input while handling this frame
            reader.collect(c.constData(), int(c.size()), take);
    };
    const QByteArray ab = a + b;
    reader.collect(ab.constData(), int(ab.size()), take);
    QCOMPARE(out, (QList<QByteArray>{a, b, c}));
}

QTEST_GUILESS_MAIN(TstFrameReader)
#include "tst_framereader.moc"
