#include "widgets/mytimewidget.h"

#include <QPainter>
#include <QTextOption>
#include <QTime>
#include <QTimer>
#include <cmath>

namespace
{

// Degrees to radians with the clock's own approximation of pi.
double radians(double degrees)
{
    return degrees * 3.14 / 180;
}

} // namespace

MyTimeWidget::MyTimeWidget(QWidget *parent) : QWidget(parent), timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer->start(1000);
}

void MyTimeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintClock(painter, QTime::currentTime());
}

QPoint MyTimeWidget::pointAt(double degrees, int distance) const
{
    const double a = radians(degrees);
    return QPoint(int(centreX + distance * std::cos(a)), int(centreY + distance * std::sin(a)));
}

void MyTimeWidget::drawHand(QPainter &painter, double degrees, int length, const QColor &colour,
                            int penWidth) const
{
    painter.save();
    painter.setPen(QPen(colour, penWidth));
    painter.setBrush(colour);
    const QPoint hand[] = {pointAt(degrees, length), pointAt(degrees + 90, handBase - 1),
                           pointAt(degrees - 90, handBase - 1)};
    painter.drawPolygon(hand, 3);
    painter.restore();
}

void MyTimeWidget::paintClock(QPainter &painter, const QTime &time)
{
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Geometry from the current size (radii from the height only) and the time to show.
    painter.save();
    centreX = width() / 2;
    centreY = height() / 2;
    outerRadius = height() / 2;
    dialRadius = outerRadius - 10;
    hubRadius = 10;
    handBase = 2;
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    painter.restore();

    // No background: outside the face the parent stays visible.

    // Outer disc, dial and hub.
    painter.save();
    const struct {
        int radius;
        QColor colour;
    } discs[] = {{outerRadius, outerColour}, {dialRadius, dialColour}, {hubRadius, hubColour}};
    for (const auto &disc : discs) {
        painter.setPen(disc.colour);
        painter.setBrush(disc.colour);
        painter.drawEllipse(QRect(QPoint(centreX - disc.radius, centreY - disc.radius),
                                  QPoint(centreX + disc.radius - 1, centreY + disc.radius - 1)));
    }
    painter.restore();

    // Ticks: long and thick on the hours, short and thin between them.
    painter.save();
    const int marks = hourMarks * minuteMarksPerHour;
    const int step = 360 / marks;
    for (int i = 0; i < marks; ++i) {
        const bool onHour = i % minuteMarksPerHour == 0;
        const int inward = onHour ? -15 : -10;
        painter.setPen(QPen(Qt::black, onHour ? 4 : 2));
        const double a = i * step + startAngle;
        painter.drawLine(pointAt(a, dialRadius - 1), pointAt(a, dialRadius + inward));
    }
    painter.restore();

    // Numerals 12, 1 ... 11.
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    QFont font(QStringLiteral("楷体"), 8);
    font.setBold(true);
    painter.setFont(font);
    const int hourStep = 360 / hourMarks;
    for (int i = 0; i < hourMarks; ++i) {
        const QPoint at = pointAt(i * hourStep + startAngle, dialRadius - 20);
        painter.drawText(QRectF(at.x() - 5, at.y() - 5, 80, 80),
                         QString::number(i == 0 ? hourMarks : i), QTextOption());
    }
    painter.restore();

    // Hands; the hour hand moves in whole hours.
    drawHand(painter, second * step + startAngle, dialRadius - 1, Qt::red, 1);
    drawHand(painter, minute * step + startAngle, dialRadius - 16, Qt::black, 2);
    drawHand(painter, hour * hourStep + startAngle, dialRadius - 30, Qt::black, 3);
}
