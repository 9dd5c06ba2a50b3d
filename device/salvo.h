#pragma once
// A salvo: routes taken together, optionally with a working mode, a layout
// and window labels. The gateway keeps salvos under names and the controller
// reads one from a file; both read the same JSON:
//     {"mode": "multiviewer", "layout": 92,
//      "routes": [{"output": 1, "input": 5}, ...],
//      "labels": [{"window": 1, "text": "CAM 1"}, ...]}
// Numbers are 1-based, as the controller's arguments. Without "mode", an
// output is a window in multi-viewer mode and a switcher output in switcher
// mode, whichever the device is in when the salvo is taken; with it, the
// device is put into that mode first.
//
// The device has no command that sets several routes at once: a salvo is
// its frames in order, sent at the link's pace, and done when a reply shows
// every one of them.

#include "protocol/frames.h"

#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

struct Salvo {
    static constexpr int Ports = 16;

    std::optional<bool> switcherMode;
    std::optional<int> layout;
    QVector<QPair<int, int>> routes;     // output, input
    QVector<QPair<int, QString>> labels; // window, UMD text

    // The salvo in `object`, or nothing with `error` saying what is wrong
    // (unknown keys, numbers out of range, an output or window named twice,
    // nothing to take).
    static std::optional<Salvo> fromJson(const QJsonObject &object, QString *error);
    QJsonObject toJson() const;
    // Mode, layout, routes, labels: the frames in the order they are sent.
    QVector<QByteArray> frames(const lv::FrameTarget &target) const;
};

// A salvo's name as the gateway keeps it (and as it stands in a URL):
// 1-32 letters, digits, '-', '_' or '.', not starting with '.'.
bool isSalvoName(const QString &name);
