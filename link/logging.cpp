#include "link/logging.h"

Q_LOGGING_CATEGORY(lcFrames, "lv.frames")
