#include "protocol/commandranges.h"

#include "protocol/tables.h"

namespace lv
{

namespace
{

constexpr ValueRange Window{1, 16};
constexpr ValueRange WindowOrAll{0, 16}; // 0 = every window
constexpr ValueRange Input{1, 16};
constexpr ValueRange State{0, 1};
constexpr ValueRange Color{0, 15};
constexpr ValueRange Unused{0, 0};

constexpr CommandRanges one(quint8 code, const char *name, const char *value, ValueRange range)
{
    return {code, name, 0, 1, {value, nullptr}, {range, Unused}};
}

constexpr CommandRanges two(quint8 code, const char *name, const char *first, ValueRange firstRange,
                            const char *second, ValueRange secondRange)
{
    return {code, name, 0, 2, {first, second}, {firstRange, secondRange}};
}

// The colour commands: window (0 = every window), then a colour index.
constexpr CommandRanges colour(quint8 code, const char *name)
{
    return two(code, name, "window", WindowOrAll, "colour", Color);
}

const CommandRanges table[] = {
    // The network mode follows the twelve address bytes.
    {CmdIpConfig, "ip", 12, 1, {"mode", nullptr}, {State, Unused}},
    one(CmdUmdText, "umd-text", "window", Window),
    // The second value is a window in multi-viewer mode, an output in switcher mode.
    two(CmdWindowSource, "route", "input", Input, "window", Window),
    two(CmdUmdSwitch, "umd", "window", Window, "state", State),
    two(CmdAudioMeterSwitch, "meter", "window", Window, "state", State),
    one(CmdAudioSource, "audio-source", "source", {0, 16}),
    colour(CmdUmdTextColor, "umd-text colour"),
    colour(CmdUmdBackgroundColor, "umd-background colour"),
    colour(CmdFormatStatusTextColor, "format-text colour"),
    colour(CmdFormatStatusBackgroundColor, "format-background colour"),
    colour(CmdTimeCodeTextColor, "timecode-text colour"),
    colour(CmdTimeCodeBackgroundColor, "timecode-background colour"),
    one(CmdBorderColor, "border", "state", State),
    one(CmdLock, "lock", "state", State),
    two(CmdWindowAudioChannel, "channel", "window", Window, "pair", {0, 7}),
    one(CmdAudioAlarmEnable, "alarm", "state", State),
    one(CmdSaveCustom, "save-preset", "preset", {1, 2}),
    one(CmdLoadCustom, "load-preset", "preset", {1, 2}),
    one(CmdAllAudioMeters, "meter-all", "state", State),
    one(CmdAllUmd, "umd-all", "state", State),
    one(CmdFormatStatusEnable, "format-status", "state", State),
    one(CmdTimeCodeEnable, "timecode", "state", State),
    one(CmdWorkMode, "work-mode", "mode", State),
};

} // namespace

const CommandRanges *commandRanges(quint8 code)
{
    for (const CommandRanges &entry : table) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

ValueRange commandRange(quint8 code, int index)
{
    const CommandRanges *entry = commandRanges(code);
    Q_ASSERT(entry && index >= 0 && index < entry->count);
    return entry->values[index];
}

} // namespace lv
