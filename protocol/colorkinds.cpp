#include "protocol/colorkinds.h"

#include "protocol/tables.h"

namespace lv
{

const std::array<ColorKind, 6> colorKinds = {{
    {"umd-text", "umdTextColor", CmdUmdTextColor, &WindowStatus::umdTextColor,
     &frames::umdTextColor},
    {"umd-background", "umdBackgroundColor", CmdUmdBackgroundColor,
     &WindowStatus::umdBackgroundColor, &frames::umdBackgroundColor},
    {"format-text", "formatTextColor", CmdFormatStatusTextColor, &WindowStatus::formatTextColor,
     &frames::formatStatusTextColor},
    {"format-background", "formatBackgroundColor", CmdFormatStatusBackgroundColor,
     &WindowStatus::formatBackgroundColor, &frames::formatStatusBackgroundColor},
    {"timecode-text", "timeCodeTextColor", CmdTimeCodeTextColor, &WindowStatus::timeCodeTextColor,
     &frames::timeCodeTextColor},
    {"timecode-background", "timeCodeBackgroundColor", CmdTimeCodeBackgroundColor,
     &WindowStatus::timeCodeBackgroundColor, &frames::timeCodeBackgroundColor},
}};

const ColorKind *colorKindOf(int code)
{
    for (const ColorKind &kind : colorKinds) {
        if (kind.code == code)
            return &kind;
    }
    return nullptr;
}

} // namespace lv
