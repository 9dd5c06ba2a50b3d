// The UMD page: per-window label switches and texts, and the master switch.

#include "panel/lvx_widget.h"

#include "device/deviceconnection.h"
#include "panel/masterswitch.h"
#include "panel/operatoredits.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

#include <QValidator>
#include <utility>

namespace
{

constexpr int Windows = 16;
constexpr int UmdSwitchAttribute = 0x36;
constexpr int UmdTextAttribute = 0x1E;

QPushButton *Ui_LVX_Widget::*const umdButtons[Windows] = {
    &Ui_LVX_Widget::btn_sdi1,  &Ui_LVX_Widget::btn_sdi2,  &Ui_LVX_Widget::btn_sdi3,
    &Ui_LVX_Widget::btn_sdi4,  &Ui_LVX_Widget::btn_sdi5,  &Ui_LVX_Widget::btn_sdi6,
    &Ui_LVX_Widget::btn_sdi7,  &Ui_LVX_Widget::btn_sdi8,  &Ui_LVX_Widget::btn_sdi9,
    &Ui_LVX_Widget::btn_sdi10, &Ui_LVX_Widget::btn_sdi11, &Ui_LVX_Widget::btn_sdi12,
    &Ui_LVX_Widget::btn_sdi13, &Ui_LVX_Widget::btn_sdi14, &Ui_LVX_Widget::btn_sdi15,
    &Ui_LVX_Widget::btn_sdi16};

QLineEdit *Ui_LVX_Widget::*const umdTextFields[Windows] = {
    &Ui_LVX_Widget::lineEdit_sdi1,  &Ui_LVX_Widget::lineEdit_sdi2,  &Ui_LVX_Widget::lineEdit_sdi3,
    &Ui_LVX_Widget::lineEdit_sdi4,  &Ui_LVX_Widget::lineEdit_sdi5,  &Ui_LVX_Widget::lineEdit_sdi6,
    &Ui_LVX_Widget::lineEdit_sdi7,  &Ui_LVX_Widget::lineEdit_sdi8,  &Ui_LVX_Widget::lineEdit_sdi9,
    &Ui_LVX_Widget::lineEdit_sdi10, &Ui_LVX_Widget::lineEdit_sdi11, &Ui_LVX_Widget::lineEdit_sdi12,
    &Ui_LVX_Widget::lineEdit_sdi13, &Ui_LVX_Widget::lineEdit_sdi14, &Ui_LVX_Widget::lineEdit_sdi15,
    &Ui_LVX_Widget::lineEdit_sdi16};

bool validWindow(int window)
{
    return window >= 1 && window <= Windows;
}

// True when code units `at - 1` and `at` of `text` are the two halves of one
// surrogate pair, so that `at` is no place to cut.
bool splitsPair(const QString &text, int at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() &&
           text.at(at).isLowSurrogate();
}

// Removes code units from `text` until at most lv::MaxUmdTextChars remain:
// the ones just before `cursor` (what was typed or pasted last), widened so
// that no surrogate pair loses one half. Moves `cursor` to the cut.
void fitUmdText(QString &text, int &cursor)
{
    const int excess = int(text.size()) - lv::MaxUmdTextChars;
    if (excess <= 0)
        return;
    int end = qBound(excess, cursor, int(text.size()));
    int start = end - excess;
    if (splitsPair(text, start))
        --start;
    if (splitsPair(text, end))
        ++end;
    text.remove(start, end - start);
    cursor = start;
}

// `text` cut as a window's text field holds it (typing at its end).
QString fittedUmdText(QString text)
{
    int end = int(text.size());
    fitUmdText(text, end);
    return text;
}

// Keeps a UMD text field at what one window's text can hold: typing beyond
// it is refused and a longer paste or text set from code keeps its start.
class UmdTextValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        fitUmdText(input, pos);
        return Acceptable;
    }
};

} // namespace

QLineEdit *LVX_Widget::umdTextField(int window) const
{
    return ui->*umdTextFields[window - 1];
}

void LVX_Widget::setUpUmdTextFields()
{
    for (int n = 0; n < Windows; ++n) {
        QLineEdit *const field = ui->*umdTextFields[n];
        field->setValidator(new UmdTextValidator(field));
        operatoredits::watchTyping(field);
        umdTextsShown[size_t(n)] = field->text();
    }
}

void LVX_Widget::showSwitchState(QWidget *button, bool on)
{
    lvstyle::setStyleSheetIfChanged(button, on ? greenButtonStyle : greyButtonStyle);
}

void LVX_Widget::umdSwitchClicked(int window)
{
    if (!validWindow(window))
        return;
    setWindowUmd(window, !umdOn[size_t(window - 1)]);
    workData->sendUmdSwitch(cInterface, window, umdOn[size_t(window - 1)] ? 1 : 0);
}

void LVX_Widget::takeReportedUmdText(int window, const QString &reported)
{
    // The text as the field holds it: cut to what a window's text can hold.
    const QString fitted = fittedUmdText(reported);
    // A field the operator is typing in keeps the typing; the reported text
    // is what the finished edit is compared with.
    QLineEdit *const field = ui->*umdTextFields[window - 1];
    if (operatoredits::showReported(field, fitted))
        umdTextsShown[size_t(window - 1)] = field->text();
}

std::optional<QString> LVX_Widget::knownUmdText(int window) const
{
    const std::optional<StatusPayload> &known = connection->known();
    if (!known)
        return std::nullopt;
    return fittedUmdText(known->windows[size_t(window - 1)].umdText);
}

void LVX_Widget::umdTextEdited(int window)
{
    if (!validWindow(window))
        return;
    QLineEdit *const field = ui->*umdTextFields[window - 1];
    const std::optional<QString> known = knownUmdText(window);
    // An edit finished without typing (a visit, or a second finish of the
    // same edit: Enter, then a click elsewhere) sends nothing; the field shows
    // the text the device holds, which replies left alone meanwhile.
    QString &shown = umdTextsShown[size_t(window - 1)];
    const bool typed = operatoredits::takeTyping(field);
    if (!typed && field->text() == shown) {
        if (known && operatoredits::showReported(field, *known))
            shown = field->text();
        return;
    }
    const QString text = field->text();
    // Without a reply yet, the text the field held before the edit is all
    // the window knows of the device's.
    const QString before = std::exchange(shown, text);
    if (text == known.value_or(before))
        return;
    showWindowUmdText(window, text);
    // The operator's text is sent even while a reply is being applied: the
    // reply's own texts never finish an edit, and the device is read again
    // after the pause once something was sent. The field already holds no
    // more than a window's text; it is cut again in case a longer text got
    // in some other way, never through a surrogate pair.
    workData->sendUmdText(cInterface, window, fittedUmdText(text));
}

void LVX_Widget::setWindowUmd(int window, bool on)
{
    if (!validWindow(window))
        return;
    if (!umdBulkApplying)
        umdChoices[window] = on;
    umdOn[size_t(window - 1)] = on;
    showSwitchState(ui->*umdButtons[window - 1], on);
    setTileAttribute(UmdSwitchAttribute, window, on ? 1 : 0);
}

void LVX_Widget::setAllUmd(bool on)
{
    allUmdOn = on;
    showSwitchState(ui->btn_all_umd_on, on);
    followMasterSwitch(umdChoices, umdBulkApplying, Windows,
                       [this](int window) { setWindowUmd(window, allUmdOn); });
}

void LVX_Widget::showWindowUmdText(int window, const QString &text)
{
    setTileAttribute(UmdTextAttribute, window, 0, text);
}

void LVX_Widget::on_btn_all_umd_on_clicked()
{
    setAllUmd(!allUmdOn);
    workData->sendAllUmd(cInterface, allUmdOn ? 1 : 0);
}

void LVX_Widget::on_btn_sdi1_clicked()
{
    umdSwitchClicked(1);
}
void LVX_Widget::on_btn_sdi2_clicked()
{
    umdSwitchClicked(2);
}
void LVX_Widget::on_btn_sdi3_clicked()
{
    umdSwitchClicked(3);
}
void LVX_Widget::on_btn_sdi4_clicked()
{
    umdSwitchClicked(4);
}
void LVX_Widget::on_btn_sdi5_clicked()
{
    umdSwitchClicked(5);
}
void LVX_Widget::on_btn_sdi6_clicked()
{
    umdSwitchClicked(6);
}
void LVX_Widget::on_btn_sdi7_clicked()
{
    umdSwitchClicked(7);
}
void LVX_Widget::on_btn_sdi8_clicked()
{
    umdSwitchClicked(8);
}
void LVX_Widget::on_btn_sdi9_clicked()
{
    umdSwitchClicked(9);
}
void LVX_Widget::on_btn_sdi10_clicked()
{
    umdSwitchClicked(10);
}
void LVX_Widget::on_btn_sdi11_clicked()
{
    umdSwitchClicked(11);
}
void LVX_Widget::on_btn_sdi12_clicked()
{
    umdSwitchClicked(12);
}
void LVX_Widget::on_btn_sdi13_clicked()
{
    umdSwitchClicked(13);
}
void LVX_Widget::on_btn_sdi14_clicked()
{
    umdSwitchClicked(14);
}
void LVX_Widget::on_btn_sdi15_clicked()
{
    umdSwitchClicked(15);
}
void LVX_Widget::on_btn_sdi16_clicked()
{
    umdSwitchClicked(16);
}

void LVX_Widget::on_lineEdit_sdi1_editingFinished()
{
    umdTextEdited(1);
}
void LVX_Widget::on_lineEdit_sdi2_editingFinished()
{
    umdTextEdited(2);
}
void LVX_Widget::on_lineEdit_sdi3_editingFinished()
{
    umdTextEdited(3);
}
void LVX_Widget::on_lineEdit_sdi4_editingFinished()
{
    umdTextEdited(4);
}
void LVX_Widget::on_lineEdit_sdi5_editingFinished()
{
    umdTextEdited(5);
}
void LVX_Widget::on_lineEdit_sdi6_editingFinished()
{
    umdTextEdited(6);
}
void LVX_Widget::on_lineEdit_sdi7_editingFinished()
{
    umdTextEdited(7);
}
void LVX_Widget::on_lineEdit_sdi8_editingFinished()
{
    umdTextEdited(8);
}
void LVX_Widget::on_lineEdit_sdi9_editingFinished()
{
    umdTextEdited(9);
}
void LVX_Widget::on_lineEdit_sdi10_editingFinished()
{
    umdTextEdited(10);
}
void LVX_Widget::on_lineEdit_sdi11_editingFinished()
{
    umdTextEdited(11);
}
void LVX_Widget::on_lineEdit_sdi12_editingFinished()
{
    umdTextEdited(12);
}
void LVX_Widget::on_lineEdit_sdi13_editingFinished()
{
    umdTextEdited(13);
}
void LVX_Widget::on_lineEdit_sdi14_editingFinished()
{
    umdTextEdited(14);
}
void LVX_Widget::on_lineEdit_sdi15_editingFinished()
{
    umdTextEdited(15);
}
void LVX_Widget::on_lineEdit_sdi16_editingFinished()
{
    umdTextEdited(16);
}
