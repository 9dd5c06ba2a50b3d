#pragma once
// Numbers typed by an operator (command-line options, command arguments):
// decimal digits only, so that a sign, blanks, a fraction or hex are
// refused alike by every program.

#include <QString>
#include <optional>

namespace lv
{

// `text` as a number from `lo` to `hi`; nullopt for anything else (empty,
// a sign or a blank, more than nine digits, out of range).
std::optional<uint> decimalNumber(const QString &text, uint lo, uint hi);

} // namespace lv
