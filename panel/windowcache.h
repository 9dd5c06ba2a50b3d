#pragma once
// Rows of the panel's per-window cache (LVX_Widget::windowAttrCache): for each
// window, what the device last reported or the panel last sent. The audio and
// colour pages read it to show the window their window selector shows.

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
} // namespace windowcache
