#include "widgets/myhtimedate.h"

#include "ui_myhtimedate.h"
#include "widgets/lcdclock.h"

MyHTimeDate::MyHTimeDate(QWidget *parent) : QWidget(parent), ui(new Ui::MyHTimeDate)
{
    ui->setupUi(this);
    LcdClock::start(this, ui->lcdNumber_time, ui->lcdNumber_date);
}

MyHTimeDate::~MyHTimeDate()
{
    delete ui;
}

void MyHTimeDate::showDateTime(const QDateTime &when)
{
    LcdClock::show(ui->lcdNumber_time, ui->lcdNumber_date, when);
}

void MyHTimeDate::setTimeDate()
{
    showDateTime(QDateTime::currentDateTime());
}
