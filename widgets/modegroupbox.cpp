#include "widgets/modegroupbox.h"

#include "ui_modegroupbox.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QStyle>
#include <iterator>

namespace
{

// One sheet for every frame state: the tile's and the window number's
// `frame` property (white, black or none; unset at first) chooses the rule,
// so a frame change re-polishes one widget instead of restyling the tile.
const char tileStyle[] =
    "QGroupBox#ModeGroupBox{border:4px solid ;}"
    "QGroupBox#ModeGroupBox[frame=\"white\"]{border:4px solid "
    "white;background-color:rgb(57,60,65);}"
    "QGroupBox#ModeGroupBox[frame=\"black\"]{border:4px solid "
    "black;background-color:rgb(57,60,65);}"
    "QGroupBox#ModeGroupBox[frame=\"none\"]{border:0px;}"
    "QLabel#win_text_label[frame=\"white\"]{border:4px solid white;background-color:rgb(57,60,65);}"
    "QLabel#win_text_label[frame=\"black\"]{border:4px solid black;background-color:rgb(57,60,65);}"
    "QLabel#win_text_label[frame=\"none\"]{border:0px;background-color:rgb(57,60,65);}";
const char audioMeterStyle[] = "background-color:Green;";

constexpr char FrameProperty[] = "frame";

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
    // A status reply sets every colour of every tile again: a colour the label
    // already has set in every group is left alone before any palette is
    // copied (a copy that is changed duplicates all its brushes).
    if (colour.isValid()) {
        const QPalette &current = label->palette();
        const QBrush wanted(colour);
        bool alreadySet = true;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            alreadySet = alreadySet && current.isBrushSet(group, role) &&
                         current.brush(group, role) == wanted;
        if (alreadySet)
            return;
    }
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
    if (parent && parent->testAttribute(Qt::WA_StyleSheet)) {
        // Made inside a styled window, the tile took that style before it had
        // its name and sheet, and a group box measures its frame only on a
        // style change: the rules read so far are dropped and it measures again.
        style()->unpolish(this);
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(this, &change);
    }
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
    // The preview sets the frames of a whole tile set on every arrangement.
    lvstyle::setStyleState(this, FrameProperty, QString::fromLatin1(on ? "white" : "none"));
}

void ModeGroupBox::setNumberFrame(bool on)
{
    lvstyle::setStyleState(ui->win_text_label, FrameProperty,
                           QString::fromLatin1(on ? "white" : "none"));
}

QString ModeGroupBox::selectedFrame() const
{
    return property(FrameProperty).toString();
}

QString ModeGroupBox::numberFrame() const
{
    return ui->win_text_label->property(FrameProperty).toString();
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
        case Effect::Border: {
            const QString frame = QString::fromLatin1(value != 0 ? "white" : "black");
            lvstyle::setStyleState(this, FrameProperty, frame);
            lvstyle::setStyleState(ui->win_text_label, FrameProperty, frame);
            break;
        }
        }
        return;
    }
}
