#include "protocol/commandtable.h"

#include "link/frame.h"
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

constexpr int LoadDefaultMs = 3000;
constexpr int LoadCustomMs = 2000;
constexpr int Variable = -1;
constexpr int DeviceWide = -1;
constexpr quint8 Ordered = 0;

constexpr CommandRanges none(quint8 code, const char *name)
{
    return {code, name, 0, 0, {nullptr, nullptr}, {Unused, Unused}};
}

constexpr CommandRanges one(quint8 code, const char *name, const char *value, ValueRange range)
{
    return {code, name, 0, 1, {value, nullptr}, {range, Unused}};
}

constexpr CommandRanges two(quint8 code, const char *name, const char *first, ValueRange firstRange,
                            const char *second, ValueRange secondRange)
{
    return {code, name, 0, 2, {first, second}, {firstRange, secondRange}};
}

// A switch of the whole device: one byte, on or off, merged with its own kind.
constexpr CommandSpec deviceSwitch(quint8 code, const char *name, const char *description)
{
    return {one(code, name, "state", State), 1, DeviceWide, code, 0, description};
}

// A colour of the labels: window (0 = every window), then a colour index.
constexpr CommandSpec colour(quint8 code, const char *name, const char *description)
{
    return {two(code, name, "window", WindowOrAll, "colour", Color), 2, 0, code, 0, description};
}

// Ordered by code. The descriptions are the debug lines' own texts.
const CommandSpec table[] = {
    // The network mode follows the twelve address bytes.
    {{CmdIpConfig, "ip", 12, 1, {"mode", nullptr}, {State, Unused}},
     13,
     DeviceWide,
     Ordered,
     0,
     "修改IP地址senbuf的数据"},
    {none(CmdLoadDefault, "load-default"), 1, DeviceWide, Ordered, LoadDefaultMs,
     "恢复出厂设置或加载当前文件设置senbuf的数据"},
    {none(CmdCustomName, "name"), Variable, DeviceWide, CmdCustomName, 0,
     "修改自定义名字senbuf的数据"},
    {none(CmdOutputFormat, "output-format"), 2, DeviceWide, CmdOutputFormat, 0,
     "修改分辨率senbuf的数据"},
    {one(CmdUmdText, "umd-text", "window", Window), Variable, 0, CmdUmdText, 0,
     "修改UMD字符文字senbuf的数据"},
    {none(CmdReadAll, "read-all"), 0, DeviceWide, CmdReadAll, 0, "点击readALL按钮senbuf的数据"},
    {none(CmdLayoutMode, "layout"), 1, DeviceWide, CmdLayoutMode, 0,
     "修改显示模式列表senbuf的数据"},
    // The second value is a window in multi-viewer mode, an output in switcher mode.
    {two(CmdWindowSource, "route", "input", Input, "window", Window), 2, 1, CmdWindowSource, 0,
     "切换sdi输入源senbuf的数据"},
    {two(CmdUmdSwitch, "umd", "window", Window, "state", State), 2, 0, CmdUmdSwitch, 0,
     "修改UMD字符开关senbuf的数据"},
    {two(CmdAudioMeterSwitch, "meter", "window", Window, "state", State), 2, 0, CmdAudioMeterSwitch,
     0, "修改音频柱开关senbuf的数据"},
    {one(CmdAudioSource, "audio-source", "source", {0, 16}), 1, DeviceWide, CmdAudioSource, 0,
     "切换输出声源senbuf的数据"},
    colour(CmdUmdTextColor, "umd-text colour", "修改UMD字符文本颜色senbuf的数据"),
    colour(CmdUmdBackgroundColor, "umd-background colour", "修改UMD字符文本背景颜色senbuf的数据"),
    colour(CmdFormatStatusTextColor, "format-text colour", "修改OSD源状态文本颜色senbuf的数据"),
    colour(CmdFormatStatusBackgroundColor, "format-background colour",
           "修改OSD源状态背景颜色senbuf的数据"),
    deviceSwitch(CmdBorderColor, "border", "修改边框开关senbuf的数据"),
    {one(CmdLock, "lock", "state", State), 1, DeviceWide, Ordered, 0,
     "锁定状态(键盘、pc软件)senbuf的数据"},
    {two(CmdWindowAudioChannel, "channel", "window", Window, "pair", {0, 7}), 2, 0,
     CmdWindowAudioChannel, 0, "切换窗口输出音频源senbuf的数据"},
    colour(CmdTimeCodeTextColor, "timecode-text colour", "修改OSD源状态文本颜色senbuf的数据"),
    colour(CmdTimeCodeBackgroundColor, "timecode-background colour",
           "修改OSD源状态背景颜色senbuf的数据"),
    deviceSwitch(CmdAudioAlarmEnable, "alarm", "音频报警使能开关senbuf的数据"),
    {none(CmdFontSize, "font-size"), 1, DeviceWide, CmdFontSize, 0,
     "设置输出的字体大小senbuf的数据"},
    {one(CmdSaveCustom, "save-preset", "preset", {1, 2}), 1, DeviceWide, Ordered, 0,
     "保存当前的配置到custom1/custom2senbuf的数据"},
    {one(CmdLoadCustom, "load-preset", "preset", {1, 2}), 1, DeviceWide, Ordered, LoadCustomMs,
     "加载custom1/custom2配置senbuf的数据"},
    {none(CmdOneToOne, "one-to-one"), 0, DeviceWide, Ordered, 0, "矩阵一一对应senbuf的数据"},
    // The master switches share the group of the per-window switch they also set.
    {one(CmdAllAudioMeters, "meter-all", "state", State), 1, DeviceWide, CmdAudioMeterSwitch, 0,
     "修改所有音频柱开关senbuf的数据"},
    {one(CmdAllUmd, "umd-all", "state", State), 1, DeviceWide, CmdUmdSwitch, 0,
     "一键设置所有umd字符开关senbuf的数据"},
    deviceSwitch(CmdFormatStatusEnable, "format-status", "修改OSD源状态开关senbuf的数据"),
    deviceSwitch(CmdTimeCodeEnable, "timecode", "设置所有时间码开关senbuf的数据"),
    {one(CmdWorkMode, "work-mode", "mode", State), 1, DeviceWide, Ordered, 0,
     "切换矩阵和多画面模式senbuf的数据"},
};

} // namespace

const CommandSpec *commandSpec(int code)
{
    for (const CommandSpec &row : table) {
        if (row.code() == code)
            return &row;
    }
    return nullptr;
}

const CommandSpec *commandSpecsBegin()
{
    return std::begin(table);
}

const CommandSpec *commandSpecsEnd()
{
    return std::end(table);
}

const CommandRanges *commandRanges(quint8 code)
{
    const CommandSpec *row = commandSpec(code);
    return row && row->ranges.count > 0 ? &row->ranges : nullptr;
}

ValueRange commandRange(quint8 code, int index)
{
    const CommandRanges *entry = commandRanges(code);
    Q_ASSERT(entry && index >= 0 && index < entry->count);
    return entry->values[index];
}

int commandSelector(const CommandSpec &row, const char *frame, int frameSize)
{
    if (row.selectorByte < 0 || frameSize <= BodyOffset + row.selectorByte)
        return 0;
    return uchar(frame[BodyOffset + row.selectorByte]);
}

} // namespace lv
