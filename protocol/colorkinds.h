#pragma once
// The six per-window colours: one table read by the panel, the controller,
// the simulator and the status document, so that a kind's command code, its
// status field and its names cannot drift apart.

#include "protocol/frames.h"
#include "protocol/statuspayload.h"

#include <array>

namespace lv
{

struct ColorKind {
    const char *name;            // the controller's word ("umd-text")
    const char *key;             // key in the status document ("umdTextColor")
    quint8 code;                 // command code; window 0 means every window
    quint8 WindowStatus::*field; // where a status reply carries it
    frames::PairBuilder build;   // its frame: window, colour
};

extern const std::array<ColorKind, 6> colorKinds;

// The kind of a command code, or nullptr for a code that sets no colour.
const ColorKind *colorKindOf(int code);

} // namespace lv
