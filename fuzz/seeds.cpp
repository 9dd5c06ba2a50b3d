// Writes the seed corpora of the fuzz targets from the project's own frames:
// the frames the controller builds for a set of command lines, the simulated
// device's read-all reply and discovery answer, snapshot files, and TSL UMD
// packets as the gateway receives them.
//
//     fuzz_seeds <corpus folder>      (one sub-folder per target)

#include "device/commands.h"
#include "device/devicemodel.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "tests/gateway/tslpackets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>

namespace
{
QString root;

void write(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString dir = root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// One record of the record-based targets: tag, length, bytes.
QByteArray record(uchar tag, const QByteArray &bytes)
{
    return QByteArray(1, char(tag)) + char(uchar(bytes.size())) + bytes;
}

const char *const commandLines[] = {
    "layout\n4",
    "layout\n160",
    "route\n3\n7",
    "switch\n16\n1",
    "one-to-one",
    "work-mode\nswitcher",
    "umd\n5\noff",
    "umd-all\non",
    "umd-text\n1\nCAM 7",
    "umd-text\n16\n\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba",
    "meter\n2\noff",
    "meter-all\noff",
    "channel\n4\n7",
    "audio-source\n16",
    "alarm\noff",
    "color\numd-background\n0\nRed",
    "color\ntimecode-text\n9\n15",
    "border\non",
    "format-status\noff",
    "timecode\non",
    "output-format\n1080p60",
    "lock\non",
    "ip\nstatic\n192.168.1.50\n255.255.255.0\n192.168.1.1",
    "ip\ndhcp",
    "name\nSTUDIO B",
    "save-preset\n1",
    "load-preset\n2",
    "load-default",
    "status",
    "scan\n--broadcast\n127.0.0.1",
    "layout\n999",
    "umd-text\n1\nTOO LONG TEXT",
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);

    QVector<QByteArray> frames;

    DeviceModel device;
    QByteArray commandStream; // every command frame in a row
    QByteArray deviceRecords;
    int n = 0;
    for (const char *line : commandLines) {
        const QByteArray words(line);
        const QString name = QStringLiteral("cmd%1").arg(++n, 2, 10, QLatin1Char('0'));
        write("ctlargs", name, words);
        Plan plan;
        try {
            plan = planCommand(QString::fromUtf8(words).split(QLatin1Char('\n')));
        } catch (const ArgumentError &) {
            continue;
        }
        if (!plan.frames)
            continue;
        lv::FrameTarget target;
        target.iface = uchar(n & 1);
        frames = plan.frames(target);
        QByteArray records;
        for (const QByteArray &frame : frames) {
            commandStream += frame;
            const QByteArray body = frame.mid(lv::BodyOffset, frame.size() - lv::FrameOverhead);
            records += record(uchar(frame[lv::CodeOffset]), body);
            device.apply(frame);
        }
        write("devicestate", name, records);
        deviceRecords += records;
    }
    write("devicestate", QStringLiteral("all"), deviceRecords);
    write("devicestate", QStringLiteral("discovery"), record(lv::DiscoveryCode, QByteArray()));

    // Read-all replies: the factory state and the state after every command.
    const DeviceModel factory;
    const QByteArray factoryReply = factory.statusFrame(1);
    const QByteArray changedReply = device.statusFrame(0);
    write("status", QStringLiteral("factory"), factoryReply);
    write("status", QStringLiteral("changed"), changedReply);
    write("snapshot", QStringLiteral("factory.json"),
          QJsonDocument(statusToJson(factory.status())).toJson(QJsonDocument::Indented));
    write("snapshot", QStringLiteral("changed.json"),
          QJsonDocument(statusToJson(device.status())).toJson(QJsonDocument::Indented));

    // The frame reader: first byte seeds the cut points.
    const QByteArray answer = factory.discoveryAnswer(1);
    const QByteArray falseHeader = QByteArray::fromHex("a56c1000a56cff03");
    write("framereader", QStringLiteral("commands"), QByteArray(1, '\x11') + commandStream);
    write("framereader", QStringLiteral("replies"),
          QByteArray(1, '\x80') + factoryReply + answer + changedReply);
    write("framereader", QStringLiteral("garbage"),
          QByteArray(1, '\x05') + "noise" + falseHeader + answer + falseHeader + factoryReply +
              QByteArray(3, '\xa5') + answer);

    // Discovery answers: whole, split across two datagrams, from several senders.
    write("discovery", QStringLiteral("one"), record(0, answer));
    write("discovery", QStringLiteral("split"),
          record(2, answer.left(11)) + record(2, answer.mid(11)) + record(4, answer));
    DeviceModel other(QStringLiteral("MASTER-CONTROL"));
    write("discovery", QStringLiteral("several"),
          record(0, answer) + record(2, other.discoveryAnswer(1)) + record(3, answer) +
              record(6, other.discoveryAnswer(1)));

    // TSL UMD: v5.0 (ASCII, UTF-16LE with a surrogate pair), v3.1, and a
    // stream of stuffed packets cut into pieces.
    using namespace tslpackets;
    const QByteArray ascii = v5({{1, textTally(1), QStringLiteral("CAM 1")},
                                 {2, textTally(2), QStringLiteral("CAMERA TWO  ")},
                                 {0xFFFF, 0x3F, QString()}});
    const QByteArray utf16 =
        v5({{3, 0x30, QStringLiteral("\u00FE\u6444\U0001F3A5ABCDEF")}, {4, 0x8000, QString()}}, 1);
    write("tsludp", QStringLiteral("v5-ascii"), ascii);
    write("tsludp", QStringLiteral("v5-utf16"), utf16);
    write("tsludp", QStringLiteral("v31"), v31(1, 0x01, "CAM 1") + v31(2, 0x03, "CAM\tTWO"));
    const QByteArray stream =
        "junk" + stuffed(ascii) + stuffed(utf16) + stuffed(ascii).left(9) + stuffed(utf16);
    QByteArray pieces;
    for (int at = 0; at < stream.size(); at += 7)
        pieces += record(0, stream.mid(at, 7));
    write("tslstream", QStringLiteral("pieces"), pieces);
    write("tslstream", QStringLiteral("whole"), record(0, stream.left(255)));
    return 0;
}
