#pragma once

#include <QWidget>

class QDateTime;

namespace Ui
{
class MyHTimeDate;
}

// Digital clock of the preview, time left of date, on the PC's local time.
class MyHTimeDate : public QWidget
{
    Q_OBJECT

public:
    explicit MyHTimeDate(QWidget *parent = nullptr);
    ~MyHTimeDate() override;

    // Shows the given moment as "hh:mm:ss" and "yyyy-MM-dd".
    void showDateTime(const QDateTime &when);

public slots:
    // Shows the current local date and time; called every second.
    void setTimeDate();

private:
    Ui::MyHTimeDate *ui;
};
