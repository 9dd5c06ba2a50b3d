// The controller's argument checks. Input: command words separated by line
// breaks (snapshot commands are left out: they read files, and the snapshot
// reader has its own target).
//
// Properties: a refused command line gives one line of explanation with
// no control character in it (texts from the command line are escaped); an
// accepted setting sends only whole frames, each of which the simulated
// device accepts in either work mode, and afterwards the device in one of the
// modes meets every expectation that --verify would check.

#include "device/commands.h"
#include "device/devicemodel.h"
#include "device/text.h"
#include "fuzz/fuzzcheck.h"
#include "link/frame.h"
#include "protocol/frames.h"
#include "protocol/tables.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzQuiet();
    // A command-line argument never holds a zero byte; one that is not UTF-8
    // is refused before the command is read.
    if (size > 512 || std::memchr(data, 0, size))
        return 0;
    QStringList words;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const QByteArray &argument : bytes.split('\n')) {
        QString word;
        if (!decodeArgument(argument.constData(), &word))
            return 0;
        words << word;
    }
    if (words.size() > 8 || words.value(0) == QLatin1String("snapshot"))
        return 0;

    Plan plan;
    try {
        plan = planCommand(words);
    } catch (const ArgumentError &e) {
        FUZZ_CHECK(!e.message.isEmpty());
        for (const QChar c : e.message)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F);
        return 0;
    }
    if (plan.kind != Plan::Kind::Setting)
        return 0;
    FUZZ_CHECK(bool(plan.frames));
    const QVector<QByteArray> frames = plan.frames(lv::FrameTarget{});
    FUZZ_CHECK(!frames.empty());

    // Every frame is taken by a device in either work mode, and a device that
    // took a command shows it: its frames applied again change nothing (the
    // controller's read-back relies on this).
    DeviceModel viewer;
    DeviceModel switcher;
    FUZZ_CHECK(switcher
                   .apply(lv::makeFrame(lv::DeviceAddress1, lv::DeviceAddress2, 1, lv::CmdWorkMode,
                                        QByteArray(1, '\1')))
                   .accepted);
    for (const QByteArray &frame : frames) {
        FUZZ_CHECK(lv::isValidFrame(frame));
        FUZZ_CHECK(viewer.apply(frame).accepted);
        FUZZ_CHECK(switcher.apply(frame).accepted);
    }
    for (const DeviceModel &device : {viewer, switcher}) {
        DeviceModel again = device;
        for (const QByteArray &frame : frames) {
            if (DeviceModel::reportsEffectOf(uchar(frame[lv::CodeOffset])))
                again.apply(frame);
        }
        FUZZ_CHECK(again.status() == device.status());
    }
    return 0;
}
