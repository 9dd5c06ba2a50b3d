#pragma once
// Status replies that differ from one to the next in every field the panel
// takes from the reply's own values; for tests and benchmarks that apply a
// sequence of them.

#include "protocol/statuspayload.h"

// Reply number k of a sequence, built on `base`: the layout mode walks the 36
// codes, and every other field the panel sets from the reply differs from one
// k to the next.
StatusPayload sequenceReply(StatusPayload base, int k);
