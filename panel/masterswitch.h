#pragma once
// The rule shared by the master switches over the windows' own switches (UMD
// labels, audio meters): a window switched off by its own choice stays off,
// the others follow the master. While the master sets a window, `applying` is
// true, so that the window's setter records no choice; the choices thus
// survive the master's toggles.

#include <QMap>

template <typename SetWindow>
void followMasterSwitch(const QMap<int, bool> &choices, bool &applying, int windows,
                        SetWindow setWindow)
{
    for (int window = 1; window <= windows; ++window) {
        const auto choice = choices.constFind(window);
        if (choice != choices.constEnd() && !choice.value())
            continue;
        applying = true;
        setWindow(window);
        applying = false;
    }
}
