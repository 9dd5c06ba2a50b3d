#pragma once

#include <QDateTime>
#include <QLCDNumber>
#include <QString>
#include <QTimer>

// What the two digital clocks share: the look of their displays, the texts they show and
// their one-second tick.
namespace LcdClock
{

inline const char displayStyle[] = "border:0px;color:red";

inline QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("hh:mm:ss"));
}

inline QString dateText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd"));
}

inline void show(QLCDNumber *time, QLCDNumber *date, const QDateTime &when)
{
    time->display(timeText(when));
    date->display(dateText(when));
}

// Styles the two displays and lets a child timer call clock->setTimeDate() every second.
// The first time appears at the first tick.
template <class Clock> void start(Clock *clock, QLCDNumber *time, QLCDNumber *date)
{
    time->setStyleSheet(displayStyle);
    date->setStyleSheet(displayStyle);
    auto *timer = new QTimer(clock);
    QObject::connect(timer, &QTimer::timeout, clock, &Clock::setTimeDate);
    timer->start(1000);
}

} // namespace LcdClock
