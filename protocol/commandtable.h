#pragma once
// One row per device command: its word, its body's shape and value ranges,
// the body byte naming a window or output, how frames of it may be merged
// in a queue, how long the device is busy after it, and its debug text.
// The simulated device's checks, the frame queue's merging, the
// controller's argument checks and the frames' debug lines all read it, so
// that none of them can drift from the others.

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
    int count;        // 0: no ranged values
    const char *valueNames[2];
    ValueRange values[2];
};

struct CommandSpec {
    // Code, word and ranged values.
    CommandRanges ranges;
    // Body bytes; -1 for the commands of variable length (texts).
    int bodyLength;
    // The body byte naming the window (or output) the command sets; -1 for a
    // device-wide one. A selector value of 0 means every window.
    int selectorByte;
    // Commands that set the same attribute share a group (a master switch
    // joins the per-window switch it also sets). 0: the command's meaning
    // depends on what came before it (work mode, lock, presets, one to one,
    // network settings): it keeps its place in a queue.
    quint8 mergeGroup;
    // The device loads a preset this long after the command and answers
    // nothing meanwhile.
    int holdMs;
    // What the frame's debug line starts with.
    const char *description;

    quint8 code() const { return ranges.code; }
    const char *name() const { return ranges.name; }
    bool ordered() const { return mergeGroup == 0; }
};

// The row of a command code, or nullptr for a code the device does not know.
const CommandSpec *commandSpec(int code);
// Every row, in code order.
const CommandSpec *commandSpecsBegin();
const CommandSpec *commandSpecsEnd();

// The ranged values of a command code, or nullptr for a command without any.
const CommandRanges *commandRanges(quint8 code);

// The range of value `index` of a command that has one.
ValueRange commandRange(quint8 code, int index);

// The body byte at a command's selector (0 = every window or device-wide),
// read from a whole frame.
int commandSelector(const CommandSpec &row, const char *frame, int frameSize);

} // namespace lv
