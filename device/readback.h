#pragma once
// Whether a status reply shows what a command's frames asked for: the
// reply with the frames applied through the device model must equal the
// reply. The controller's read-back and the gateway's answers use it.

#include "protocol/statuspayload.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <optional>

// One line per value the reply does not show ("windows[4].source (window 5):
// device reports 5, asked 4"); empty when it shows them all. Frames whose
// effect the reply does not carry (presets, network settings) are left out.
// `switcherMode`: the work mode the frames are meant in (a route sets a
// window in multi-viewer mode, an output in switcher mode); unset, the
// reply's own.
QStringList unshownChanges(const StatusPayload &reply, const QVector<QByteArray> &frames,
                           std::optional<bool> switcherMode = std::nullopt);
