#pragma once
// Style sheets shared by the main window and the settings window.

#include <QString>

class QWidget;

namespace lvstyle
{

// Button-state styles: grey (off or idle), green (on or current), yellow (locked).
QString greyButton();
QString greenButton();
QString yellowButton();
// Grey at rest, green while held down.
QString pressableButton();

// Dark grey combo boxes with a dark popup.
extern const char *const darkCombo;
// Light combo boxes with the picture arrows (device list, language).
extern const char *const lightCombo;
// Borderless group boxes, and the same with green labels.
extern const char *const plainGroup;
extern const char *const labelGroup;
// One-pixel handles: picture line between columns, white line between rows.
extern const char *const columnSplitter;
extern const char *const rowSplitter;

// Sets `sheet` on `widget` unless the widget already has it: restyling
// repolishes a widget and everything inside it, the costly part of applying a
// status reply or switching the preview's layout.
void setStyleSheetIfChanged(QWidget *widget, const QString &sheet);

} // namespace lvstyle
