#pragma once
// The main window's one style sheet: the look of its containers (window,
// splitters, group boxes) and of the widgets styled once for good, each rule
// scoped by object name so that nothing outside them (message boxes, input
// dialogs) is touched.

#include <QString>

namespace windowstyle
{

// Set once on the window before its children are made: every child then
// takes the style as it is created, and is polished once, when first shown.
QString windowSheet();

} // namespace windowstyle
