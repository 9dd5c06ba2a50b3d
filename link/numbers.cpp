#include "link/numbers.h"

#include <algorithm>

namespace lv
{

std::optional<uint> decimalNumber(const QString &text, uint lo, uint hi)
{
    if (text.isEmpty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    const uint value = text.toUInt();
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

} // namespace lv
