#pragma once
// The logging category of the per-frame debug lines (each outgoing frame's
// description and bytes). On by default; QT_LOGGING_RULES="lv.frames.debug=false"
// silences it.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFrames)
