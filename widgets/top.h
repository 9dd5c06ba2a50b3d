#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// Title bar of the frameless panel window: minimise, maximise/restore and close buttons,
// and dragging anywhere on the bar (outside the buttons) moves the parent window.
class Top : public QWidget
{
    Q_OBJECT

public:
    explicit Top(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void toggleMaximised();

    bool dragging = false;
    int lastX = 0; // global pointer position at the last press or move
    int lastY = 0;
    QWidget *titleArea;
    QWidget *lowerStrip;
    QLabel *titleLabel;
    QPushButton *maxButton;
    QPushButton *minButton;
    QPushButton *closeButton;
    QVBoxLayout *mainLayout;
};
