#pragma once
// The values each command's argument bytes may take. One table, read by the
// simulated device's rules and by the controller's argument checks, so that
// what one sends and the other takes cannot drift apart.

#include <QtGlobal>

namespace lv
{

struct ValueRange {
    int lo;
    int hi;
    bool contains(int value) const { return value >= lo && value <= hi; }
};

// The ranged value bytes of one command: `count` consecutive body bytes from
// `offset`, each with its name and range. Values taken from a list (layout
// mode, output format code) and texts are checked by their own tables.
struct CommandRanges {
    quint8 code;
    const char *name; // the command, for messages
    int offset;       // body offset of the first value
    int count;
    const char *valueNames[2];
    ValueRange values[2];
};

// The entry of a command code, or nullptr for a command without ranged values.
const CommandRanges *commandRanges(quint8 code);

// The range of value `index` of a command that has one.
ValueRange commandRange(quint8 code, int index);

} // namespace lv
