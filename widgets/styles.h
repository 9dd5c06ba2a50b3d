#pragma once
// Style sheets shared by the main window and the settings window.

#include <QString>
#include <QVariant>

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

// `sheet` (rules whose selectors name widget classes: "QGroupBox{…}",
// "QComboBox QAbstractItemView{…}") scoped to the widget named `name`, of
// class `className`: each selector whose first class the widget is matches
// that widget by name, and with `descendants` each selector also matches
// inside it. The rules keep their meaning in a sheet set higher up, such as
// one window-wide sheet.
QString scopedSheet(const char *sheet, const char *className, const QString &name,
                    bool descendants);

// Sets `sheet` on `widget` unless the widget already has it: restyling
// repolishes a widget and everything inside it, the costly part of applying a
// status reply or switching the preview's layout.
void setStyleSheetIfChanged(QWidget *widget, const QString &sheet);

// Sets the dynamic property `name` that a style sheet selects on
// (`[name="value"]`) and re-polishes `widget` alone when the value changes
// (with a style change event, on which frames measure their borders).
// Its children keep their style, so a state change costs one widget's polish
// where a new style sheet would restyle the whole subtree. A widget not yet
// polished only takes the value: its first polish reads it.
void setStyleState(QWidget *widget, const char *name, const QVariant &value);

} // namespace lvstyle
