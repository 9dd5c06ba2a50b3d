#include "widgets/myhtimedate.h"
#include "widgets/mytimedate.h"
#include "widgets/mytimewidget.h"

#include <QBoxLayout>
#include <QLCDNumber>
#include <QPainter>
#include <QTimer>
#include <QtTest>
#include <cmath>

namespace
{

const QDateTime fixedMoment(QDate(2021, 3, 2), QTime(15, 4, 9));

QImage render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::gray);
    w->render(&image);
    return image;
}

// What a clock's display shows, laid out at the clock's own size.
QImage shown(QLCDNumber *lcd)
{
    lcd->window()->layout()->activate();
    return render(lcd);
}

// What a display like the given one looks like when it shows text.
QImage lcdShowing(const QLCDNumber *like, const QString &text)
{
    QLCDNumber lcd;
    lcd.setDigitCount(like->digitCount());
    lcd.setStyleSheet(like->styleSheet());
    lcd.resize(like->size());
    lcd.display(text);
    return render(&lcd);
}

QImage clockFace(const QSize &size, const QTime &time)
{
    MyTimeWidget clock;
    clock.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    clock.paintClock(painter, time);
    return image;
}

bool isDark(const QColor &c)
{
    return c.alpha() > 200 && c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

// Share of dark pixels along a ray from the centre, between two distances, at an angle in
// degrees clockwise from 12 o'clock.
double darkShare(const QImage &image, double clockDegrees, int from, int to)
{
    const QPointF centre(image.width() / 2, image.height() / 2);
    const double a = qDegreesToRadians(clockDegrees - 90);
    int dark = 0;
    for (int d = from; d <= to; ++d) {
        const QPoint p = (centre + QPointF(d * std::cos(a), d * std::sin(a))).toPoint();
        dark += isDark(image.pixelColor(p));
    }
    return double(dark) / (to - from + 1);
}

} // namespace

class TestClocks : public QObject
{
    Q_OBJECT

private slots:
    void digitalForms_data();
    void digitalForms();
    void digitalTexts_data();
    void digitalTexts();
    void digitalTick();
    void hourHand_data();
    void hourHand();
    void faceFollowsHeight();
};

void TestClocks::digitalForms_data()
{
    QTest::addColumn<QWidget *>("clock");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::newRow("MyTimeDate") << static_cast<QWidget *>(new MyTimeDate) << "MyTimeDate"
                                << QSize(230, 144) << Qt::Vertical;
    QTest::newRow("MyHTimeDate") << static_cast<QWidget *>(new MyHTimeDate) << "MyHTimeDate"
                                 << QSize(224, 41) << Qt::Horizontal;
}

void TestClocks::digitalForms()
{
    QFETCH(QWidget *, clock);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(Qt::Orientation, orientation);
    QScopedPointer<QWidget> owner(clock);

    QCOMPARE(clock->objectName(), name);
    QCOMPARE(clock->size(), size);
    QCOMPARE(clock->windowTitle(), QStringLiteral("Form"));
    auto *time = clock->findChild<QLCDNumber *>(QStringLiteral("lcdNumber_time"));
    auto *date = clock->findChild<QLCDNumber *>(QStringLiteral("lcdNumber_date"));
    QVERIFY(time && date);
    QCOMPARE(time->digitCount(), 8);
    QCOMPARE(date->digitCount(), 10);
    for (auto *lcd : {time, date})
        QCOMPARE(lcd->styleSheet(), QStringLiteral("border:0px;color:red"));

    auto *box = qobject_cast<QBoxLayout *>(clock->layout());
    QVERIFY(box);
    const bool vertical = orientation == Qt::Vertical;
    QCOMPARE(box->objectName(), vertical ? "verticalLayout" : "horizontalLayout");
    QCOMPARE(box->direction(), vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    QCOMPARE(box->indexOf(time), 0);
    QCOMPARE(box->indexOf(date), 1);

    // Nothing is shown before the first tick, which comes every second.
    const QImage initial = shown(time); // before the reference is sized like it
    QCOMPARE(initial, lcdShowing(time, QStringLiteral("0")));
    const QList<QTimer *> timers = clock->findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), 1000);
    QVERIFY(timers.first()->isActive());
}

void TestClocks::digitalTexts_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("dateText");
    QTest::newRow("afternoon") << fixedMoment << "15:04:09"
                               << "2021-03-02";
    QTest::newRow("midnight") << QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0)) << "00:00:00"
                              << "1999-12-31";
    QTest::newRow("last second") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)) << "23:59:59"
                                 << "2024-02-29";
}

void TestClocks::digitalTexts()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, timeText);
    QFETCH(QString, dateText);
    MyTimeDate vertical;
    MyHTimeDate horizontal;
    vertical.showDateTime(when);
    horizontal.showDateTime(when);
    for (QWidget *clock :
         {static_cast<QWidget *>(&vertical), static_cast<QWidget *>(&horizontal)}) {
        auto *time = clock->findChild<QLCDNumber *>(QStringLiteral("lcdNumber_time"));
        auto *date = clock->findChild<QLCDNumber *>(QStringLiteral("lcdNumber_date"));
        const QImage timeImage = shown(time);
        const QImage dateImage = shown(date);
        QCOMPARE(timeImage, lcdShowing(time, timeText));
        QCOMPARE(dateImage, lcdShowing(date, dateText));
        // The comparison can tell texts apart.
        QVERIFY(timeImage != lcdShowing(time, QStringLiteral("15:04:08")));
    }
}

void TestClocks::digitalTick()
{
    MyHTimeDate clock;
    auto *time = clock.findChild<QLCDNumber *>(QStringLiteral("lcdNumber_time"));
    QSignalSpy tick(clock.findChild<QTimer *>(), &QTimer::timeout);
    QVERIFY(tick.wait(3000));
    const QDateTime now = QDateTime::currentDateTime();
    const QImage image = shown(time);
    QVERIFY(image == lcdShowing(time, now.toString("hh:mm:ss")) ||
            image == lcdShowing(time, now.addSecs(-1).toString("hh:mm:ss")));
}

void TestClocks::hourHand_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("hourDegrees"); // clockwise from 12 o'clock
    // Minute and second hands point away from the four checked directions.
    QTest::newRow("15:04:09") << QTime(15, 4, 9) << 90;
    QTest::newRow("15:00:20") << QTime(15, 0, 20) << 90; // minute hand up, not checked there
    QTest::newRow("15:50:37") << QTime(15, 50, 37) << 90;
    QTest::newRow("03:20:52") << QTime(3, 20, 52) << 90;
    QTest::newRow("18:40:09") << QTime(18, 40, 9) << 180;
    QTest::newRow("12:20:40") << QTime(12, 20, 40) << 0;
    QTest::newRow("21:50:22") << QTime(21, 50, 22) << 270;
}

void TestClocks::hourHand()
{
    QFETCH(QTime, time);
    QFETCH(int, hourDegrees);
    const QImage face = clockFace(QSize(200, 200), time);
    const int dial = 100 - 10;
    const int from = 10 + 4;  // outside the hub
    const int to = dial - 32; // inside the hand's tip, clear of the numerals
    const int minuteDegrees = time.minute() * 6;
    for (int degrees : {0, 90, 180, 270}) {
        const double share = darkShare(face, degrees, from, to);
        if (degrees == hourDegrees)
            QVERIFY2(share > 0.9, qPrintable(QString::number(degrees)));
        else if (degrees != minuteDegrees)
            QVERIFY2(share < 0.1, qPrintable(QString::number(degrees)));
    }
}

void TestClocks::faceFollowsHeight()
{
    // Wide: a face of radius 50 in the middle, nothing drawn left and right of it.
    const QImage wide = clockFace(QSize(300, 100), QTime(15, 4, 9));
    for (int x : {0, 20, 97, 203, 279, 299})
        QVERIFY2(wide.pixelColor(x, 50).alpha() == 0, qPrintable(QString::number(x)));
    QVERIFY(isDark(wide.pixelColor(150, 50))); // hub
    QVERIFY(isDark(wide.pixelColor(150, 2)));  // outer disc reaches the top edge
    QVERIFY(isDark(wide.pixelColor(102, 50))); // and the left end of the face

    // Tall: the radii still come from the height (150), so the face is cut at the sides:
    // the white dial reaches both edges, and only the corners stay empty.
    const QImage tall = clockFace(QSize(100, 300), QTime(15, 4, 9));
    QCOMPARE(tall.pixelColor(0, 100), QColor(Qt::white));
    QCOMPARE(tall.pixelColor(99, 100), QColor(Qt::white));
    QCOMPARE(tall.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(tall.pixelColor(99, 299).alpha(), 0);
}

QTEST_MAIN(TestClocks)
#include "tst_clocks.moc"
