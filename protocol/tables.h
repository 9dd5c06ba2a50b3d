#pragma once
// The device's fixed code tables.

#include <QtGlobal>
#include <array>

namespace lv
{

// Output formats in list order: item text and the device's code.
struct OutputFormat {
    const char *name;
    quint8 code;
};
extern const std::array<OutputFormat, 9> outputFormats;

// Index in outputFormats of a device format code, or -1 when no item has it.
int outputFormatIndex(int code);
// Index in outputFormats of an item name ("1080p60" …), or -1.
int outputFormatByName(const char *name);

// A layout family: how many windows its modes show and the run of mode codes
// it holds, in the order of the family selector ("WIN 1" … "WIN 16").
struct LayoutFamily {
    int windows;
    int firstCode;
    int lastCode;

    constexpr int modes() const { return lastCode - firstCode + 1; }
    constexpr bool holds(int code) const { return code >= firstCode && code <= lastCode; }
};
constexpr std::array<LayoutFamily, 9> layoutFamilies = {{
    {1, 1, 16},
    {4, 40, 42},
    {6, 60, 61},
    {8, 80, 83},
    {9, 90, 93},
    {10, 100, 102},
    {11, 111, 111},
    {12, 121, 121},
    {16, 160, 161},
}};

// Index in layoutFamilies of a mode code's family, or -1 for a code of no family.
constexpr int layoutFamily(int code)
{
    for (size_t i = 0; i < layoutFamilies.size(); ++i) {
        if (layoutFamilies[i].holds(code))
            return int(i);
    }
    return -1;
}

// Every layout mode code, family by family (1 … 16, 40 … 161).
constexpr std::array<quint8, 36> layoutModeCodes = [] {
    std::array<quint8, 36> codes{};
    size_t n = 0;
    for (const LayoutFamily &f : layoutFamilies) {
        for (int code = f.firstCode; code <= f.lastCode; ++code)
            codes[n++] = quint8(code);
    }
    return codes;
}();
constexpr bool isLayoutModeCode(int code)
{
    return layoutFamily(code) >= 0;
}

// The shared colour list (UMD, format status and time code colours).
extern const std::array<const char *, 16> colorNames;
int colorByName(const char *name); // index or -1

// Command codes.
enum CommandCode : quint8 {
    CmdIpConfig = 0x05,
    CmdLoadDefault = 0x0B,
    CmdCustomName = 0x0F,
    CmdOutputFormat = 0x19,
    CmdUmdText = 0x1E,
    CmdReadAll = 0x32,
    CmdLayoutMode = 0x33,
    CmdWindowSource = 0x34,
    CmdUmdSwitch = 0x36,
    CmdAudioMeterSwitch = 0x37,
    CmdAudioSource = 0x39,
    CmdUmdTextColor = 0x3B,
    CmdUmdBackgroundColor = 0x3C,
    CmdFormatStatusTextColor = 0x3D,
    CmdFormatStatusBackgroundColor = 0x3E,
    CmdBorderColor = 0x3F,
    CmdLock = 0x50,
    CmdWindowAudioChannel = 0x52,
    CmdTimeCodeTextColor = 0x54,
    CmdTimeCodeBackgroundColor = 0x55,
    CmdAudioAlarmEnable = 0x56,
    CmdFontSize = 0x57,
    CmdSaveCustom = 0x58,
    CmdLoadCustom = 0x59,
    CmdOneToOne = 0x5A,
    CmdAllAudioMeters = 0x5B,
    CmdAllUmd = 0x5C,
    CmdFormatStatusEnable = 0x5D,
    CmdTimeCodeEnable = 0x5E,
    CmdWorkMode = 0x62,
};

constexpr int MaxUmdTextChars = 8;
constexpr int MaxCustomNameChars = 32;

} // namespace lv
