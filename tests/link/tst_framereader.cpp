// The frame reader: whatever way the bytes are cut, joined or mixed with
// garbage, every whole valid frame comes out once, in order.

#include "link/frame.h"
#include "link/framereader.h"
#include "link/senderreaders.h"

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
    void deliveredWhenLastByteArrives_data();
    void deliveredWhenLastByteArrives();
    void streams_data();
    void streams();
    void frameInsideFrame_data();
    void frameInsideFrame();
    void nineteenBytesAreKept();
    void bufferBound();
    void unfinishedFrameOutlivesCompaction_data();
    void unfinishedFrameOutlivesCompaction();
    void hugeDatagram();
    void randomChunksOfMixedStream();
    void matchesModel();
    void reentrantDeliveryKeepsOrder();
    void sendersAreReadApart();
    void sendersAreBounded();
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

void TstFrameReader::deliveredWhenLastByteArrives_data()
{
    QTest::addColumn<QByteArray>("noise");

    QTest::newRow("a header promising 1056 bytes") << QByteArray("\xA5\x6C\x20\x04", 4);
    QTest::newRow("two promises") << QByteArray("\xA5\x6C\x20\x04\xA5\x6C\x00\x03", 8);
    QTest::newRow("a promise, then junk") << QByteArray("\xA5\x6C\x30\x00zz\xA5", 7);
    QTest::newRow("a promise reaching into the frame") << QByteArray("\xA5\x6C\x18\x00", 4);
    QTest::newRow("nothing") << QByteArray();
}

void TstFrameReader::deliveredWhenLastByteArrives()
{
    // Fed a byte at a time, each frame comes out with its own last byte,
    // whatever unfinished header stands before it, and nothing stays behind.
    QFETCH(QByteArray, noise);
    const QByteArray report = frame(0x32, QByteArray(800, 'r'));
    const QByteArray command = frame(0x33, QByteArray(1, 4));
    const QByteArray stream = noise + report + noise + command + noise;
    const int reportEnd = int(noise.size() + report.size());
    const int commandEnd = int(reportEnd + noise.size() + command.size());

    FrameReader reader;
    QList<QByteArray> out;
    QList<int> at;
    for (int i = 0; i < stream.size(); ++i) {
        reader.collect(stream.constData() + i, 1, [&](const QByteArray &f) {
            out << f;
            at << i + 1;
        });
    }
    QCOMPARE(out, (QList<QByteArray>{report, command}));
    QCOMPARE(at, (QList<int>{reportEnd, commandEnd}));
    QVERIFY(reader.pending() <= noise.size());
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
    QTest::newRow("false header promising 1056 before a frame")
        << QByteArray("\xA5\x6C\x20\x04", 4) + a << QList<QByteArray>{a};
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

void TstFrameReader::frameInsideFrame_data()
{
    QTest::addColumn<QList<int>>("cuts");
    QTest::addColumn<bool>("innerWins");

    // The outer frame spans 0..46, the inner one 19..41.
    QTest::newRow("one piece") << QList<int>{} << false;
    QTest::newRow("cut inside the inner frame") << QList<int>{40} << false;
    QTest::newRow("cut at the inner frame's end") << QList<int>{41} << true;
    QTest::newRow("cut before the outer frame's last byte") << QList<int>{45} << true;
    QTest::newRow("cut at the outer frame's end") << QList<int>{46} << false;
    QTest::newRow("byte by byte") << QList<int>{10, 20, 30, 40, 41, 42, 43, 44, 45} << true;
}

void TstFrameReader::frameInsideFrame()
{
    // A checked frame inside another: the outer one, unless the inner one is
    // complete while the outer one is not; then the inner one, and the outer
    // one is dropped. Never both, and the frame behind comes out either way.
    QFETCH(QList<int>, cuts);
    QFETCH(bool, innerWins);
    const QByteArray inner = frame(0x05, "in");
    const QByteArray outer = frame(0x32, "xx" + inner + "yy");
    const QByteArray after = frame(0x33, QByteArray(1, 4));
    QCOMPARE(int(outer.indexOf(inner)), 19);
    QCOMPARE(int(outer.size()), 46);
    FrameReader reader;
    QCOMPARE(feedCut(reader, outer + after, cuts),
             (QList<QByteArray>{innerWins ? inner : outer, after}));
    QCOMPARE(reader.pending(), 0);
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

void TstFrameReader::unfinishedFrameOutlivesCompaction_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("split");

    QTest::newRow("longest frame, all but its last byte")
        << lv::MaxFrameSize << lv::MaxFrameSize - 1;
    QTest::newRow("longest frame, its header") << lv::MaxFrameSize << 4;
    QTest::newRow("longest frame, half a header") << lv::MaxFrameSize << 2;
    QTest::newRow("shortest frame, all but its last byte")
        << lv::MinFrameSize << lv::MinFrameSize - 1;
}

void TstFrameReader::unfinishedFrameOutlivesCompaction()
{
    // Far more bytes without a frame than the reader keeps, then part of a
    // frame: the reader drops the old bytes from its buffer but keeps all
    // of the unfinished frame, and the rest completes it.
    QFETCH(int, length);
    QFETCH(int, split);
    const QByteArray junk(FrameReader::CompactAfter + 4000, 'j');
    const QByteArray f = frame(0x32, QByteArray(length - lv::FrameOverhead, 'f'));
    const QByteArray first = junk + f.left(split);
    FrameReader reader;
    QList<QByteArray> out;
    const auto take = [&](const QByteArray &frame) { out << frame; };
    reader.collect(first.constData(), int(first.size()), take);
    QCOMPARE(reader.pending(), split);
    reader.collect(f.constData() + split, int(f.size()) - split, take);
    QCOMPARE(out, QList<QByteArray>{f});
    QCOMPARE(reader.pending(), 0);
}

void TstFrameReader::hugeDatagram()
{
    // A maximal UDP datagram of false headers, with one frame near its end.
    // Impossible lengths are skipped at once; plausible ones (1024) near the
    // end stay unfinished, but the frame behind them is delivered at once and
    // never more than one frame's worth of bytes is kept.
    QByteArray stream;
    while (stream.size() < 65507 - 40)
        stream += QByteArray("\xA5\x6C\x00\x04\xA5\x6C\xFF\x03", 8);
    const QByteArray a = frame(0x32, QByteArray(3, 'z'));
    stream += a;
    FrameReader reader;
    QCOMPARE(feedCut(reader, stream, {}), QList<QByteArray>{a});
    QVERIFY(reader.pending() < lv::MaxFrameSize);
    QCOMPARE(feedCut(reader, QByteArray(lv::MaxFrameSize, '\0'), {}).size(), 0);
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

void TstFrameReader::matchesModel()
{
    // Against the rule written plainly: after each chunk, deliver the first
    // whole frame that checks out at or after the end of the last one, and
    // repeat. Streams of frames, frames inside frames, false headers and
    // noise, cut into small and large chunks.
    const auto frameAt = [](const QByteArray &s, int p, int n) {
        const auto *b = reinterpret_cast<const uchar *>(s.constData());
        if (n - p < lv::MinFrameSize || b[p] != 0xA5 || b[p + 1] != 0x6C)
            return 0;
        const int length = b[p + 2] + 256 * b[p + 3];
        if (length < lv::MinFrameSize || length > lv::MaxFrameSize || p + length > n)
            return 0;
        return lv::isValidFrame(s.mid(p, length)) ? length : 0;
    };
    QRandomGenerator rng(2023);
    for (int round = 0; round < 400; ++round) {
        QByteArray s;
        for (int k = 1 + int(rng.bounded(20)); k > 0; --k) {
            switch (rng.bounded(4)) {
            case 0:
                s += QByteArray("\xA5\x6C", 2) + char(rng.bounded(256)) + char(rng.bounded(5));
                break;
            case 1:
                for (int j = int(rng.bounded(30)); j > 0; --j)
                    s += char(rng.bounded(3) ? rng.bounded(256) : 0xA5);
                break;
            case 2:
                s += frame(2, QByteArray(int(rng.bounded(8)), 'o') +
                                  frame(1, QByteArray(int(rng.bounded(30)), 'i')));
                break;
            default:
                QByteArray body(int(rng.bounded(rng.bounded(2) ? 60 : 1000)), '\0');
                for (char &c : body)
                    c = char(rng.bounded(256));
                s += frame(quint8(rng.bounded(256)), body);
            }
        }
        FrameReader reader;
        QList<QByteArray> got, want;
        int decided = 0;
        for (int from = 0; from < s.size();) {
            const int step = 1 + int(rng.bounded(rng.bounded(2) ? 8 : 400));
            const int cut = std::min(int(s.size()), from + step);
            reader.collect(s.constData() + from, cut - from,
                           [&](const QByteArray &f) { got << f; });
            for (int p = decided; p < cut;) {
                const int length = frameAt(s, p, cut);
                if (length == 0) {
                    ++p;
                    continue;
                }
                want << s.mid(p, length);
                p = decided = p + length;
            }
            QVERIFY(reader.pending() < lv::MaxFrameSize);
            from = cut;
        }
        QCOMPARE(got, want);
    }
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

void TstFrameReader::sendersAreReadApart()
{
    // Halves from one sender join across another sender's bytes; neither a
    // false header nor half a frame from one sender touches another's frames,
    // and each frame comes out with its own sender.
    const QByteArray a = frame(0x32, QByteArray(700, 'a'));
    const QByteArray b = frame(0x33, QByteArray(1, 4));
    const QHostAddress two("127.0.0.2"), three("127.0.0.3");
    SenderReaders readers;
    QList<QPair<QString, QByteArray>> out;
    const auto feed = [&](const QHostAddress &from, quint16 port, const QByteArray &bytes) {
        readers.collect(from, port, bytes.constData(), int(bytes.size()), [&](const QByteArray &f) {
            out.append({from.toString(), f});
        });
    };
    feed(two, 7000, QByteArray("\xA5\x6C\x20\x04", 4));
    feed(three, 7000, a.left(300));
    feed(two, 7001, b.left(10));
    feed(QHostAddress(), 0, b); // the serial line is a sender of its own
    feed(three, 7000, a.mid(300));
    feed(two, 7001, b.mid(10));
    QCOMPARE(out, (QList<QPair<QString, QByteArray>>{
                      {QString(), b}, {"127.0.0.3", a}, {"127.0.0.2", b}}));
    QCOMPARE(readers.pending(two, 7000), 4);

    readers.clear();
    QCOMPARE(readers.senders(), 0);
    out.clear();
    feed(three, 7000, a.left(300));
    readers.clear(); // the unfinished half is forgotten
    feed(three, 7000, a.mid(300));
    QVERIFY(out.isEmpty());
}

void TstFrameReader::sendersAreBounded()
{
    // Many senders: memory stays bounded; the one heard from longest ago
    // makes room, the others keep their unfinished bytes.
    const QByteArray a = frame(0x32, QByteArray(100, 'a'));
    SenderReaders readers;
    int frames = 0;
    const auto take = [&](const QByteArray &) { ++frames; };
    const QHostAddress host("127.0.0.2");
    for (int port = 1; port <= SenderReaders::MaxSenders + 4; ++port)
        readers.collect(host, quint16(port), a.constData(), 50, take);
    QCOMPARE(readers.senders(), SenderReaders::MaxSenders);
    QCOMPARE(readers.pending(host, 1), 0);
    const quint16 last = SenderReaders::MaxSenders + 4;
    readers.collect(host, last, a.constData() + 50, int(a.size()) - 50, take);
    QCOMPARE(frames, 1);
}

QTEST_GUILESS_MAIN(TstFrameReader)
#include "tst_framereader.moc"
