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
