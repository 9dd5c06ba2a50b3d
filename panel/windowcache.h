#pragma once
// Rows of the panel's per-window cache (LVX_Widget::windowAttrCache): for each
// window, what the device last reported or the panel last sent. The audio and
// colour pages read it to show the window their window selector shows.

#include "protocol/tables.h"

namespace windowcache
{
enum Row : int {
    UmdTextColour = 0,
    UmdBackgroundColour = 1,
    AudioMeter = 2,
    ChannelPair = 3,
    FormatTextColour = 4,
    FormatBackgroundColour = 5,
    TimeCodeTextColour = 6,
    TimeCodeBackgroundColour = 7,
};

// The rows that hold a preview colour, with the tile attribute (= command
// code) each one feeds.
struct ColourRow {
    int code;
    Row row;
};
inline constexpr ColourRow colourRows[] = {
    {lv::CmdUmdTextColor, UmdTextColour},
    {lv::CmdUmdBackgroundColor, UmdBackgroundColour},
    {lv::CmdFormatStatusTextColor, FormatTextColour},
    {lv::CmdFormatStatusBackgroundColor, FormatBackgroundColour},
    {lv::CmdTimeCodeTextColor, TimeCodeTextColour},
    {lv::CmdTimeCodeBackgroundColor, TimeCodeBackgroundColour},
};

// The row of a colour's command code (which is also its tile attribute).
constexpr Row colourRowOf(int code)
{
    for (const ColourRow &r : colourRows) {
        if (r.code == code)
            return r.row;
    }
    return UmdTextColour; // not reached for the six colour codes
}
} // namespace windowcache
