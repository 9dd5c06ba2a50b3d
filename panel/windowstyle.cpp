#include "panel/windowstyle.h"

#include "widgets/styles.h"

#include <QStringList>
#include <QtGlobal>

namespace
{

// What the preview's background looks like, chosen by its `grey` property.
const char *const PreviewBackground =
    "QGroupBox#groupBox_mode{background-color:rgb(57,60,65);}"
    "QGroupBox#groupBox_mode[grey=\"true\"]{background-color:rgb(127,127,127);}";

// A sheet given to widgets by object name; with `descendants` it also holds
// for every widget inside them.
struct Scope {
    const char *sheet;
    const char *className;
    QStringList names;
    bool descendants;
};

// The handle thickness a style asks for carries no orientation, so the outer
// row splitter's "height:1px" thins the handles of every splitter it reaches.
// Under Qt 5 the column splitters have always kept handles 4 pixels wide (its
// own sheet reached them too late to count), under Qt 6 they have had 1-pixel
// ones: the rule reaches inside the outer splitter under Qt 6 only, and each
// keeps the look it has had.
constexpr bool RowHandlesReachInside = QT_VERSION_MAJOR >= 6;

// Outer containers first: in one sheet a later rule of equal weight wins, as
// an inner container's own sheet did. The other splitters' rules hold for
// each splitter alone.
QString scopes()
{
    const QString pressable = lvstyle::pressableButton();
    const QString buttonGroup = QLatin1String(lvstyle::plainGroup) + pressable;
    const QString comboGroup =
        QLatin1String(lvstyle::plainGroup) + QLatin1String(lvstyle::darkCombo);
    const QByteArray buttonGroupSheet = buttonGroup.toLatin1();
    const QByteArray comboGroupSheet = comboGroup.toLatin1();
    const QByteArray pressableSheet = pressable.toLatin1();
    const Scope table[] = {
        {lvstyle::rowSplitter, "QSplitter", {QStringLiteral("splitter_8")}, RowHandlesReachInside},
        {buttonGroupSheet.constData(), "QGroupBox", {QStringLiteral("groupBox_set")}, true},
        {comboGroupSheet.constData(), "QGroupBox", {QStringLiteral("groupBox_control")}, true},
        {lvstyle::columnSplitter, "QSplitter", {QStringLiteral("splitter_2")}, false},
        {lvstyle::labelGroup, "QGroupBox", {QStringLiteral("groupBox_17")}, true},
        {lvstyle::columnSplitter,
         "QSplitter",
         {QStringLiteral("splitter"), QStringLiteral("splitter_5"), QStringLiteral("splitter_3")},
         false},
        {lvstyle::rowSplitter,
         "QSplitter",
         {QStringLiteral("splitter_4"), QStringLiteral("splitter_6"), QStringLiteral("splitter_7")},
         false},
        {lvstyle::plainGroup,
         "QGroupBox",
         {QStringLiteral("groupBox_13"), QStringLiteral("groupBox_7")},
         true},
        {buttonGroupSheet.constData(),
         "QGroupBox",
         {QStringLiteral("groupBox_2"), QStringLiteral("groupBox_3"),
          QStringLiteral("groupBox_14")},
         true},
        // Widgets styled once for good.
        {pressableSheet.constData(), "QPushButton", {QStringLiteral("btn_one_to_one")}, false},
        {lvstyle::lightCombo,
         "QComboBox",
         {QStringLiteral("comboBox_devName"), QStringLiteral("comboBox_language")},
         false},
        {"QLabel{color:white}",
         "QLabel",
         {QStringLiteral("label_version"), QStringLiteral("label_language")},
         false},
    };
    QString out;
    for (const Scope &scope : table) {
        for (const QString &name : scope.names)
            out += lvstyle::scopedSheet(scope.sheet, scope.className, name, scope.descendants);
    }
    return out;
}

} // namespace

namespace windowstyle
{

QString windowSheet()
{
    return QStringLiteral("QWidget#LVX_Widget{background-color:rgb(57,60,65);}") +
           QLatin1String(PreviewBackground) + scopes();
}

} // namespace windowstyle
