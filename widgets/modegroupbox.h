#pragma once

#include <QColor>
#include <QGroupBox>

namespace Ui
{
class ModeGroupBox;
}

// Colour of a device colour index 0 ... 15 (Black, Blue, Red, Magenta, Green, Cyan, Yellow,
// White, Gray, VioletRed, LightBlue, LightGreen, LightCyan, LightYellow, Trans, HalfTrans).
// Any other index gives an invalid QColor.
QColor colorFromIndex(int index);

// Preview tile of one window of the multiviewer screen: window number, UMD text, time-code
// and format-status lines, audio-meter bar and window border, as the device draws them.
// The tile sends nothing; the panel mirrors device settings onto it with applySetting().
class ModeGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit ModeGroupBox(QWidget *parent = nullptr);
    ~ModeGroupBox() override;

    void setNumberText(const QString &text);
    void setUmdText(const QString &text);
    // White 4-pixel frame round the tile (on) or no frame at all (off).
    void setSelectedFrame(bool on);
    // White 4-pixel frame round the window number (on) or none (off).
    void setNumberFrame(bool on);
    // The frames shown: "white", "black" (the border setting off), "none", or
    // empty before any was set.
    QString selectedFrame() const;
    QString numberFrame() const;

    // Mirrors one device setting. code is the command code of the device command that
    // changes the same setting (0 for the window number text); value is an on/off flag
    // (non-zero = on) or a colour index; text is read by the text codes only.
    // Unknown codes are ignored.
    void applySetting(quint8 code, int value, const QString &text);

private:
    Ui::ModeGroupBox *ui;
};
