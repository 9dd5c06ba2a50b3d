#include "widgets/mytimedate.h"

#include "ui_mytimedate.h"
#include "widgets/lcdclock.h"

MyTimeDate::MyTimeDate(QWidget *parent) : QWidget(parent), ui(new Ui::MyTimeDate)
{
    ui->setupUi(this);
    LcdClock::start(this, ui->lcdNumber_time, ui->lcdNumber_date);
}

MyTimeDate::~MyTimeDate()
{
    delete ui;
}

void MyTimeDate::showDateTime(const QDateTime &when)
{
    LcdClock::show(ui->lcdNumber_time, ui->lcdNumber_date, when);
}

void MyTimeDate::setTimeDate()
{
    showDateTime(QDateTime::currentDateTime());
}
