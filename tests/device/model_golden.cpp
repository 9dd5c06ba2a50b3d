// model_golden: reads a table of command lines (JSON on stdin) and writes
// what the device model and the frame queue make of them (JSON on stdout),
// for the Companion module's tests, which must reproduce both:
//
//   in:  {"sequences": [{"name": N, "commands": [[word, ...], ...]}, ...],
//         "queues":    [{"name": N, "commands": [[word, ...], ...]}, ...]}
//   out: {"commandTable": [{code, name, bodyLength, selectorByte, mergeGroup,
//                           holdMs}, ...],
//         "factory": status document of the factory state,
//         "sequences": [{name, commands, status}],  the status after the
//                      commands' frames, from the factory state
//         "queues": [{name, commands, queued}]}      the frames (hex) left
//                      waiting after queueing every frame with nothing sent

#include "device/commands.h"
#include "device/devicemodel.h"
#include "device/framequeue.h"
#include "device/statusjson.h"
#include "protocol/commandtable.h"
#include "protocol/frames.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace
{

QStringList words(const QJsonValue &line)
{
    QStringList out;
    for (const QJsonValue &w : line.toArray())
        out << w.toString();
    return out;
}

// The frames of a command line; the reads ("status", "scan" ...) send none
// that change the state: a read-all stands for "status".
QVector<QByteArray> framesOf(const QJsonValue &line)
{
    const Plan plan = planCommand(words(line));
    if (plan.kind == Plan::Kind::Status)
        return {lv::frames::readAll(lv::FrameTarget{})};
    return plan.frames ? plan.frames(lv::FrameTarget{}) : QVector<QByteArray>{};
}

int holdOf(const QByteArray &frame)
{
    const lv::CommandSpec *row = lv::commandSpec(uchar(frame[16]));
    return row ? row->holdMs : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QJsonObject table = QJsonDocument::fromJson(in.readAll()).object();

    QJsonObject out;
    QJsonArray commandTable;
    for (const lv::CommandSpec *s = lv::commandSpecsBegin(); s != lv::commandSpecsEnd(); ++s) {
        commandTable.append(QJsonObject{{QStringLiteral("code"), s->code()},
                                        {QStringLiteral("name"), QLatin1String(s->name())},
                                        {QStringLiteral("bodyLength"), s->bodyLength},
                                        {QStringLiteral("selectorByte"), s->selectorByte},
                                        {QStringLiteral("mergeGroup"), s->mergeGroup},
                                        {QStringLiteral("holdMs"), s->holdMs}});
    }
    out.insert(QStringLiteral("commandTable"), commandTable);
    out.insert(QStringLiteral("factory"), statusToJson(DeviceModel().status()));

    try {
        QJsonArray sequences;
        for (const QJsonValue &v : table.value(QStringLiteral("sequences")).toArray()) {
            QJsonObject sequence = v.toObject();
            DeviceModel model;
            for (const QJsonValue &line : sequence.value(QStringLiteral("commands")).toArray()) {
                for (const QByteArray &frame : framesOf(line))
                    model.apply(frame);
            }
            sequence.insert(QStringLiteral("status"), statusToJson(model.status()));
            sequences.append(sequence);
        }
        out.insert(QStringLiteral("sequences"), sequences);

        QJsonArray queues;
        for (const QJsonValue &v : table.value(QStringLiteral("queues")).toArray()) {
            QJsonObject queue = v.toObject();
            FrameQueue q;
            for (const QJsonValue &line : queue.value(QStringLiteral("commands")).toArray()) {
                for (const QByteArray &frame : framesOf(line))
                    q.enqueue(frame, holdOf(frame));
            }
            QJsonArray queued;
            for (const FrameQueue::Entry &e : q.entries())
                queued.append(QString::fromLatin1(e.frame.toHex()));
            queue.insert(QStringLiteral("queued"), queued);
            queues.append(queue);
        }
        out.insert(QStringLiteral("queues"), queues);
    } catch (const ArgumentError &e) {
        std::fprintf(stderr, "model_golden: %s\n", qPrintable(e.message));
        return 2;
    }
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
