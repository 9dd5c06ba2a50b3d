// The device model: one frame of each of the 30 commands applied to the
// model (what the simulator does per frame, and a device connection per
// wanted value and reply), reported per frame.
//
//   build/bench/bench_device

#include "device/commands.h"
#include "device/devicemodel.h"
#include "protocol/frames.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace
{

QVector<QByteArray> everyCommand()
{
    const char *const lines[] = {
        "ip static 192.168.1.50 255.255.255.0 192.168.1.1",
        "load-default",
        "name STUDIO",
        "output-format 1080p50",
        "umd-text 3 CAM",
        "layout 40",
        "route 5 2",
        "umd 3 off",
        "meter 4 off",
        "audio-source 3",
        "color umd-text 3 Red",
        "color umd-background 0 Blue",
        "color format-text 5 Green",
        "color format-background 5 Black",
        "border on",
        "lock off",
        "channel 2 3",
        "color timecode-text 7 Yellow",
        "color timecode-background 7 White",
        "alarm off",
        "save-preset 1",
        "load-preset 1",
        "one-to-one",
        "meter-all on",
        "umd-all on",
        "format-status off",
        "timecode on",
        "work-mode multiviewer",
    };
    QVector<QByteArray> frames;
    for (const char *line : lines)
        frames += planCommand(QString::fromLatin1(line).split(QLatin1Char(' ')))
                      .frames(lv::FrameTarget{});
    frames.append(lv::frames::readAll(lv::FrameTarget{}));
    frames.append(lv::frames::fontSize(lv::FrameTarget{}, 2));
    return frames;
}

void BM_ModelApply(benchmark::State &state)
{
    const QVector<QByteArray> frames = everyCommand();
    DeviceModel model;
    for (auto _ : state) {
        for (const QByteArray &frame : frames)
            benchmark::DoNotOptimize(model.apply(frame));
    }
    state.SetItemsProcessed(state.iterations() * frames.size());
    state.counters["frames"] = double(frames.size());
    state.counters["us_per_frame"] = benchmark::Counter(
        double(state.iterations() * frames.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ModelApply);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
