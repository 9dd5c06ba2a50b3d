#pragma once

#include <QWidget>

class QDateTime;

namespace Ui
{
class MyTimeDate;
}

// Digital clock of the preview, time above date, on the PC's local time.
class MyTimeDate : public QWidget
{
    Q_OBJECT

public:
    explicit MyTimeDate(QWidget *parent = nullptr);
    ~MyTimeDate() override;

    // Shows the given moment as "hh:mm:ss" and "yyyy-MM-dd".
    void showDateTime(const QDateTime &when);

public slots:
    // Shows the current local date and time; called every second.
    void setTimeDate();

private:
    Ui::MyTimeDate *ui;
};
