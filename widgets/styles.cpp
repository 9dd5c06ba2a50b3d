#include "widgets/styles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace
{

// A vertical four-stop gradient with a rounded, grooved border.
QString buttonStyle(const char *stop0, const char *stop04, const char *stop06, const char *stop1)
{
    return QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,  "
                          "stop: 0 %1,stop: 0.4 %2,stop: 0.6 %3,stop: 1 %4);;color: "
                          "rgb(0,0,0);border-radius: 7px;border: 2px groove gray;border-style: "
                          "outset;")
        .arg(QLatin1String(stop0), QLatin1String(stop04), QLatin1String(stop06),
             QLatin1String(stop1));
}

} // namespace

namespace lvstyle
{

QString greyButton()
{
    return buttonStyle("#dadbde", "#E4DBE8", "#f6f7fa", "#D0D1D4");
}
QString greenButton()
{
    return buttonStyle("#19FA00", "#23FF0A", "#35FF12", "#0FEB00");
}
QString yellowButton()
{
    return buttonStyle("#A4A20A", "#CDCA0E", "#DCD90A", "#F5F211");
}

QString pressableButton()
{
    return QStringLiteral("QPushButton{") + greyButton() + QStringLiteral("}QPushButton:pressed{") +
           greenButton() + QStringLiteral("}");
}

const char *const darkCombo =
    "QComboBox{color:rgb(225,225,225);border:1px solid gray; border-radius:3px; padding: 5px; "
    "min-width:40px;background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #777777, "
    "stop: 0.4 #838383,stop: 0.5 #535353, stop: 1.0 #646464);}"
    "QComboBox::drop-down{subcontrol-origin:padding; subcontrol-position:top right; width:20px; "
    "border-left-width:1px;border-left-color:darkgray; border-left-style:solid; "
    "border-top-right-radius:3px; border-bottom-right-radius:3px;min-height:40px;}"
    "QComboBox QAbstractItemView::item { min-height:20px; min-width: 60px;}"
    "QComboBox QAbstractItemView{outline: 0px solid gray;border: 1px solid "
    "rgb(64,64,64);color: white;background-color: rgb(84, 84, 84);"
    "selection-background-color:rgb(1,190,37);}";

const char *const lightCombo =
    "QComboBox{border-radius: 6px; border: 1px solid #00bcd4;padding:6px 10px 6px 10px;color: "
    "#000000;}"
    "QComboBox::drop-down{border:none;}"
    "QComboBox::down-arrow{border-image: url(:/images/StyleSheet/combox2.png);border: none;}"
    "QComboBox::down-arrow:on{border-image: url(:/images/StyleSheet/combox1.png);border: none;}"
    "QComboBox:disabled{background: #d8d8d8;}"
    "QComboBox QAbstractItemView{background-color: #FFFFFF;color:#000000;border:1px solid "
    "#00bcd4;border-radius:6px;outline:none;}"
    "QComboBox QAbstractItemView::item{selection-background-color: "
    "#00bcd4;color:#000000;height:40px;border-radius:6px;}"
    "QComboBox QAbstractItemView::item:selected{background-color: #00bcd4;color:#FFFFFF;}"
    "QComboBox QScrollBar:vertical{width:10px;background-color:transparent;border:none;border-"
    "radius:6px;}"
    "QComboBox QScrollBar::handle:vertical{border-radius:6px;width: 10px;background:#00bcd4;}"
    "QComboBox QScrollBar::handle:vertical:hover{background:#24d4e0;}"
    "QComboBox QScrollBar::add-line:vertical{border:none;}"
    "QComboBox QScrollBar::sub-line:vertical{border:none;}";

const char *const plainGroup = "QGroupBox{border:0px solid ;}";
const char *const labelGroup = "QGroupBox{border:0px solid ;}QLabel{color:green}";
const char *const columnSplitter =
    "QSplitter::handle:Horizontal{width:1px;border-image:url(:/images/StyleSheet/limit.png);}"
    "QSplitter{background-color:rgb(57,60,65);}";
const char *const rowSplitter = "QSplitter::handle:Vertical{height:1px;background-color:white;}"
                                "QSplitter{background-color:rgb(57,60,65);}";

QString scopedSheet(const char *sheet, const char *className, const QString &name, bool descendants)
{
    const QString cls = QLatin1String(className);
    QString out;
    // Rules are "selector, selector{declarations}"; no declaration holds a brace.
    const QStringList rules =
        QString::fromLatin1(sheet).split(QLatin1Char('}'), Qt::SkipEmptyParts);
    for (const QString &rule : rules) {
        const int open = rule.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        QStringList scoped;
        for (QString selector : rule.left(open).split(QLatin1Char(','))) {
            selector = selector.trimmed();
            int typeEnd = 0;
            while (typeEnd < selector.size() && (selector.at(typeEnd).isLetterOrNumber() ||
                                                 selector.at(typeEnd) == QLatin1Char('_')))
                ++typeEnd;
            if (selector.left(typeEnd) == cls)
                scoped << cls + QLatin1Char('#') + name + selector.mid(typeEnd);
            if (descendants)
                scoped << QLatin1Char('#') + name + QLatin1Char(' ') + selector;
        }
        if (!scoped.isEmpty())
            out += scoped.join(QLatin1Char(',')) + rule.mid(open) + QLatin1Char('}');
    }
    return out;
}

void setStyleSheetIfChanged(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void setStyleState(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    // Frames (group boxes, labels) measure their borders on a style change.
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &change);
    widget->update();
}

} // namespace lvstyle
