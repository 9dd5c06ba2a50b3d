#include "widgets/modegroupbox.h"

#include "ui_modegroupbox.h"

#include <QApplication>
#include <iterator>

namespace
{

const char tileStyle[] = "QGroupBox#ModeGroupBox{border:4px solid ;}";
const char audioMeterStyle[] = "background-color:Green;";

const char tileWhiteFrame[] =
    "QGroupBox#ModeGroupBox{border:4px solid white;background-color:rgb(57,60,65);}";
const char tileBlackFrame[] =
    "QGroupBox#ModeGroupBox{border:4px solid black;background-color:rgb(57,60,65);}";
const char tileNoFrame[] = "QGroupBox#ModeGroupBox{border:0px;}";

const char numberWhiteFrame[] =
    "QLabel#win_text_label{border:4px solid white;background-color:rgb(57,60,65);}";
const char numberBlackFrame[] =
    "QLabel#win_text_label{border:4px solid black;background-color:rgb(57,60,65);}";
const char numberNoFrame[] = "QLabel#win_text_label{border:0px;background-color:rgb(57,60,65);}";

// What a setting code does to the label it names.
enum class Effect { Text, Visible, TextColour, BackgroundColour, Border };

struct TileSetting {
    quint8 code;
    Effect effect;
    QLabel *Ui_ModeGroupBox::*label;
};

const TileSetting tileSettings[] = {
    {0, Effect::Text, &Ui_ModeGroupBox::win_text_label},
    {30, Effect::Text, &Ui_ModeGroupBox::label_umd_char},
    {54, Effect::Visible, &Ui_ModeGroupBox::label_umd_char},
    {55, Effect::Visible, &Ui_ModeGroupBox::label_audio_meter},
    {59, Effect::TextColour, &Ui_ModeGroupBox::label_umd_char},
    {60, Effect::BackgroundColour, &Ui_ModeGroupBox::label_umd_char},
    {61, Effect::TextColour, &Ui_ModeGroupBox::label_osd},
    {62, Effect::BackgroundColour, &Ui_ModeGroupBox::label_osd},
    {63, Effect::Border, nullptr},
    {84, Effect::TextColour, &Ui_ModeGroupBox::label_time_code},
    {85, Effect::BackgroundColour, &Ui_ModeGroupBox::label_time_code},
    {93, Effect::Visible, &Ui_ModeGroupBox::label_osd},
    {94, Effect::Visible, &Ui_ModeGroupBox::label_time_code},
};

// Sets one colour role of a label in every colour group. An invalid colour (unknown colour
// index) puts back the colour the label inherits from its parent; left in the palette, an
// invalid QColor would paint as opaque black.
void setRoleColour(QLabel *label, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = label->palette();
    if (colour.isValid()) {
        palette.setColor(role, colour);
    } else {
        const QWidget *parent = label->parentWidget();
        const QPalette inherited = parent ? parent->palette() : QApplication::palette(label);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, role, inherited.brush(group, role));
    }
    // A status reply sets every colour of every tile again; a colour the label
    // already has set is not set again (setting a palette recomputes it).
    const QPalette &current = label->palette();
    bool alreadySet = palette == current;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        alreadySet = alreadySet && current.isBrushSet(group, role);
    if (alreadySet)
        return;
    label->setPalette(palette);
}

// Restyling repolishes a widget and its children, and the preview sets the
// frames of a whole tile set on every arrangement: an unchanged style sheet
// is not set again.
void setStyleSheetIfChanged(QWidget *widget, const char *sheet)
{
    if (widget->styleSheet() != QLatin1String(sheet))
        widget->setStyleSheet(QLatin1String(sheet));
}

} // namespace

QColor colorFromIndex(int index)
{
    static const QColor colours[] = {
        QColor(Qt::black),     QColor(Qt::blue),
        QColor(Qt::red),       QColor(Qt::magenta),
        QColor(Qt::green),     QColor(Qt::cyan),
        QColor(Qt::yellow),    QColor(Qt::white),
        QColor(Qt::gray),      QColor(238, 130, 238),
        QColor(173, 216, 230), QColor(145, 206, 182),
        QColor(135, 206, 235), QColor(255, 255, 240),
        QColor(0, 0, 0, 0),    QColor::fromRgbF(0, 0, 0, 0.5),
    };
    if (index < 0 || index >= int(std::size(colours)))
        return QColor();
    return colours[index];
}

ModeGroupBox::ModeGroupBox(QWidget *parent) : QGroupBox(parent), ui(new Ui::ModeGroupBox)
{
    ui->setupUi(this);
    setStyleSheet(tileStyle);
    ui->label_audio_meter->setStyleSheet(audioMeterStyle);
}

ModeGroupBox::~ModeGroupBox()
{
    delete ui;
}

void ModeGroupBox::setNumberText(const QString &text)
{
    ui->win_text_label->setText(text);
}

void ModeGroupBox::setUmdText(const QString &text)
{
    ui->label_umd_char->setText(text);
}

void ModeGroupBox::setSelectedFrame(bool on)
{
    setStyleSheetIfChanged(this, on ? tileWhiteFrame : tileNoFrame);
}

void ModeGroupBox::setNumberFrame(bool on)
{
    setStyleSheetIfChanged(ui->win_text_label, on ? numberWhiteFrame : numberNoFrame);
}

void ModeGroupBox::applySetting(quint8 code, int value, const QString &text)
{
    for (const TileSetting &setting : tileSettings) {
        if (setting.code != code)
            continue;
        QLabel *label = setting.label ? ui->*setting.label : nullptr;
        switch (setting.effect) {
        case Effect::Text:
            label->setText(text);
            break;
        case Effect::Visible:
            label->setVisible(value != 0);
            break;
        case Effect::TextColour:
            setRoleColour(label, QPalette::WindowText, colorFromIndex(value));
            break;
        case Effect::BackgroundColour:
            label->setAutoFillBackground(true);
            setRoleColour(label, QPalette::Window, colorFromIndex(value));
            break;
        case Effect::Border:
            setStyleSheet(value != 0 ? tileWhiteFrame : tileBlackFrame);
            ui->win_text_label->setStyleSheet(value != 0 ? numberWhiteFrame : numberBlackFrame);
            break;
        }
        return;
    }
}
