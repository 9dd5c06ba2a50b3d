#include "protocol/tables.h"

#include <algorithm>
#include <cstring>

namespace lv
{

const std::array<OutputFormat, 9> outputFormats = {{
    {"1080p60", 7},
    {"1080p50", 11},
    {"1080i60", 9},
    {"1080i50", 1},
    {"1080p30", 3},
    {"1080p25", 13},
    {"1080p24", 5},
    {"720p60", 14},
    {"720p50", 6},
}};

int outputFormatIndex(int code)
{
    for (size_t i = 0; i < outputFormats.size(); ++i) {
        if (outputFormats[i].code == code)
            return int(i);
    }
    return -1;
}

int outputFormatByName(const char *name)
{
    for (size_t i = 0; i < outputFormats.size(); ++i) {
        if (std::strcmp(outputFormats[i].name, name) == 0)
            return int(i);
    }
    return -1;
}

const std::array<quint8, 36> layoutModeCodes = {{
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,  14,  15,  16,  40,  41,
    42, 60, 61, 80, 81, 82, 83, 90, 91, 92, 93, 100, 101, 102, 111, 121, 160, 161,
}};

bool isLayoutModeCode(int code)
{
    return std::find(layoutModeCodes.begin(), layoutModeCodes.end(), code) != layoutModeCodes.end();
}

int layoutFamily(int code)
{
    struct Range {
        int first, last, family;
    };
    static const Range ranges[] = {
        {1, 16, 0},    {40, 42, 1},   {60, 61, 2},   {80, 83, 3},   {90, 93, 4},
        {100, 102, 5}, {111, 111, 6}, {121, 121, 7}, {160, 161, 8},
    };
    for (const Range &r : ranges) {
        if (code >= r.first && code <= r.last)
            return r.family;
    }
    return -1;
}

const std::array<int, 9> layoutFamilyWindows = {{1, 4, 6, 8, 9, 10, 11, 12, 16}};

const std::array<const char *, 16> colorNames = {{
    "Black",
    "Blue",
    "Red",
    "Magenta",
    "Green",
    "Cyan",
    "Yellow",
    "White",
    "Gray",
    "VioletRed",
    "LightBlue",
    "LightGreen",
    "LightCyan",
    "LightYellow",
    "Trans",
    "HalfTrans",
}};

int colorByName(const char *name)
{
    for (size_t i = 0; i < colorNames.size(); ++i) {
        if (std::strcmp(colorNames[i], name) == 0)
            return int(i);
    }
    return -1;
}

} // namespace lv
