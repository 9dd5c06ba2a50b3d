#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QPoint;
class QTime;
class QTimer;

// Analogue clock face of the preview on the PC's local time. Its radii follow the widget's
// height only, so a wide widget shows the face centred and a narrow one clips it.
class MyTimeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MyTimeWidget(QWidget *parent = nullptr);

    // Draws the face for the given time at the widget's current size; paintEvent() calls it
    // with the current local time.
    void paintClock(QPainter &painter, const QTime &time);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Point at the given distance from the centre along an angle in degrees (clockwise from
    // 3 o'clock, y down), truncated to whole pixels.
    QPoint pointAt(double degrees, int distance) const;
    void drawHand(QPainter &painter, double degrees, int length, const QColor &colour,
                  int penWidth) const;

    QTimer *timer;
    int centreX = 0;
    int centreY = 0;
    int outerRadius = 0;
    int dialRadius = 0;
    int hubRadius = 0;
    int handBase = 0;
    QColor outerColour = Qt::black;
    QColor dialColour = Qt::white;
    QColor hubColour = Qt::black;
    int hourMarks = 12;
    int minuteMarksPerHour = 5;
    float startAngle = 270.0f; // 12 o'clock
    int hour = 0;
    int minute = 0;
    int second = 0;
};
