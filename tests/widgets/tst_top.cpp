/*
 * Drives the title bar widget Top with synthetic mouse input and checks its layout, dragging and
 * window buttons. Each test puts the bar at the top of a frameless host window, except one that
 * leaves it without a parent. Drags go through sendMouse(), which delivers one event at a time so
 * that the window position can be compared after each step. Button tests find their button by its
 * style sheet and then watch the state of the host window.
 */
#include "widgets/top.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// The text has to match the bar's own style sheet character for character: structure() compares
// it, and Window::button() finds a button by it.
QString buttonStyle(const QString &picture)
{
    return "QPushButton{image: url(:/images/StyleSheet/" + picture +
           ");color: white;border-radius:0px;}QPushButton:hover{background-color:white; color: "
           "black;}";
}

// A frameless panel window with the title bar on top, as the control panel has it.
class Window : public QWidget
{
public:
    Window()
    {
        // Without a frame pos() and the top left corner of geometry() are the same point, so no
        // decoration shifts the positions compared.
        setWindowFlags(Qt::FramelessWindowHint);
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        bar = new Top(this);
        bar->setFixedHeight(21);
        grid->addWidget(bar, 0, 0);
        // The empty second row takes all spare height, which keeps the fixed-height bar at the top
        // edge.
        grid->setRowStretch(1, 1);
        resize(600, 400);
        move(100, 100);
    }

    // Looks a button up by its picture, since the bar's children have no object names. Returns
    // nullptr when no style sheet matches.
    QPushButton *button(const QString &picture) const
    {
        const QList<QPushButton *> buttons = bar->findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            if (b->styleSheet() == buttonStyle(picture))
                return b;
        return nullptr;
    }

    Top *bar;
    // Tells a window that got a close event from one that was merely hidden.
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

// Sends one mouse event as the window system would deliver it while the left button is
// held: to the widget under the press, propagating to its parents while ignored.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global)
{
    // Qt's convention: a move has no button of its own and only lists the held ones, while a
    // release names its button but no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local position is worked out anew for each event because the window moves between them.
    // sendEvent() returns after the handlers have run, so callers can check the result at once.
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestTop : public QObject
{
    Q_OBJECT

private slots:
    void structure();
    void drag_data();
    void drag();
    void pressOnButtonDoesNotDrag();
    void barWithoutParent();
    void maximiseToggles();
    void minimiseAndClose();
};

void TestTop::structure()
{
    Window window;
    Top *bar = window.bar;
    auto *main = qobject_cast<QVBoxLayout *>(bar->layout());
    QVERIFY(main);
    QCOMPARE(main->spacing(), 0);
    QCOMPARE(main->contentsMargins(), QMargins());
    QCOMPARE(main->count(), 2);
    QWidget *titleArea = main->itemAt(0)->widget();
    QWidget *lowerStrip = main->itemAt(1)->widget();
    QCOMPARE(main->stretch(0), 6);
    QCOMPARE(main->stretch(1), 1);
    // With this attribute set, a widget paints the background given by its style sheet.
    for (QWidget *band : {titleArea, lowerStrip})
        QVERIFY(band->testAttribute(Qt::WA_StyledBackground));
    // Just the start and the end of the gradient are pinned; the stops between them may change
    // without failing the test.
    QVERIFY(titleArea->styleSheet().startsWith(
        "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0   #202020 , stop:0.05 "
        "#1F1F1F ,"));
    QVERIFY(titleArea->styleSheet().endsWith("stop:0.95 #0D0D0D ,stop:1   #0C0C0C );"));
    QCOMPARE(lowerStrip->styleSheet(), QStringLiteral("background:qlineargradient(spread:pad,x1:0,"
                                                      "y1:0,x2:0,y2:1,stop:0 #404040 , stop:1 "
                                                      "#535353)"));

    auto *row = qobject_cast<QHBoxLayout *>(titleArea->layout());
    QVERIFY(row);
    QCOMPARE(row->contentsMargins(), QMargins(0, 0, 2, 0));
    // One label, one spacer and three buttons; the buttons therefore sit at indexes 2, 3 and 4 in
    // the loop below.
    QCOMPARE(row->count(), 5);
    auto *label = qobject_cast<QLabel *>(row->itemAt(0)->widget());
    QVERIFY(label);
    QVERIFY(label->text().isEmpty());
    QCOMPARE(label->minimumSize(), QSize(180, 22));
    QCOMPARE(label->maximumSize(), QSize(180, 22));
    QVERIFY(row->itemAt(1)->spacerItem());
    const QStringList pictures{"min.png", "max.png", "close.png"};
    for (int i = 0; i < 3; ++i) {
        auto *b = qobject_cast<QPushButton *>(row->itemAt(2 + i)->widget());
        QVERIFY(b);
        QCOMPARE(b->styleSheet(), buttonStyle(pictures[i]));
        QCOMPARE(b->minimumSize(), QSize(30, 21));
        QCOMPARE(b->maximumSize(), QSize(30, 21));
        QVERIFY(b->text().isEmpty());
    }
    // The search is recursive and covers layouts as well as widgets, so a name given to any part
    // below the bar fails here.
    const QList<QObject *> parts = bar->findChildren<QObject *>();
    for (QObject *part : parts)
        QVERIFY2(part->objectName().isEmpty(), qPrintable(part->objectName()));
}

void TestTop::drag_data()
{
    // Each row is one run of drag(), which turns the word into the widget to press; "strip" is the
    // fall-through case there.
    QTest::addColumn<QString>("start");
    QTest::newRow("title label") << "label";
    QTest::newRow("free space of the title row") << "free";
    QTest::newRow("lower strip") << "strip";
}

void TestTop::drag()
{
    QFETCH(QString, start);
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *main = window.bar->layout();
    QWidget *titleArea = main->itemAt(0)->widget();
    QWidget *target = start == "label"  ? titleArea->layout()->itemAt(0)->widget()
                      : start == "free" ? titleArea
                                        : main->itemAt(1)->widget();
    // The free space lies between the label and the buttons.
    const QPoint local = start == "free" ? QPoint(300, 5) : QPoint(5, 1);
    // The bar is 600 wide. The label ends at 180 and the buttons begin at 508 at the latest (600 -
    // 2 - 3 * 30), so x = 300 hits neither.
    QVERIFY(!titleArea->childAt(300, 5));

    const QPoint origin = window.pos();
    QPoint pointer = target->mapToGlobal(local);
    sendMouse(target, QEvent::MouseButtonPress, pointer);
    QCOMPARE(window.pos(), origin);
    QPoint travelled;
    // Offsets add up to (37, 12), (32, 32), (112, 1) and again (112, 1). Comparing with the sum
    // after each step catches drift; the zero step checks that a repeated position moves nothing.
    for (const QPoint step : {QPoint(37, 12), QPoint(-5, 20), QPoint(80, -31), QPoint(0, 0)}) {
        pointer += step;
        travelled += step;
        sendMouse(target, QEvent::MouseMove, pointer);
        QCOMPARE(window.pos(), origin + travelled);
    }
    sendMouse(target, QEvent::MouseButtonRelease, pointer);

    // Released: moving the pointer no longer moves the window.
    sendMouse(window.bar, QEvent::MouseMove, pointer + QPoint(50, 50));
    // sendMouse() marks the left button as held on every move, this one included, so the bar must
    // have ended the drag on the release itself.
    QCOMPARE(window.pos(), origin + travelled);
}

void TestTop::pressOnButtonDoesNotDrag()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton *button = window.button("min.png");
    QVERIFY(button);
    const QPoint origin = window.pos();
    QPoint pointer = button->mapToGlobal(QPoint(5, 5));
    sendMouse(button, QEvent::MouseButtonPress, pointer);
    // Proves that the press reached the button, so the unchanged position below is not due to a
    // lost event.
    QVERIFY(button->isDown());
    // From (5, 5) this leads to (65, 45), outside the 30 x 21 button, so the release does not
    // count as a click.
    pointer += QPoint(60, 40);
    sendMouse(button, QEvent::MouseMove, pointer);
    // Also sent straight to the bar, which must not start a drag for a press that the button took.
    sendMouse(window.bar, QEvent::MouseMove, pointer);
    sendMouse(button, QEvent::MouseButtonRelease, pointer); // off the button: no click
    QCOMPARE(window.pos(), origin);
    QVERIFY(!window.isMinimized());
}

// With no parent there is no window to drag: the three events must pass without a crash and
// without moving the bar itself.
void TestTop::barWithoutParent()
{
    Top bar;
    bar.resize(300, 21);
    const QPoint pointer(10, 10);
    sendMouse(&bar, QEvent::MouseButtonPress, pointer);
    sendMouse(&bar, QEvent::MouseMove, pointer + QPoint(20, 20));
    sendMouse(&bar, QEvent::MouseButtonRelease, pointer + QPoint(20, 20));
    QCOMPARE(bar.pos(), QPoint(0, 0));
}

void TestTop::maximiseToggles()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Kept to check that the second click restores the exact position and size, not just the
    // state.
    const QRect normal = window.geometry();
    QPushButton *max = window.button("max.png");
    QVERIFY(max);

    QTest::mouseClick(max, Qt::LeftButton);
    // The window system may apply state and geometry later and separately, so both are polled.
    QTRY_VERIFY(window.isMaximized());
    QTRY_VERIFY(window.geometry() != normal);

    QTest::mouseClick(max, Qt::LeftButton);
    QTRY_VERIFY(!window.isMaximized());
    QTRY_COMPARE(window.geometry(), normal);

    // No double-click handler: a double click on the bar leaves the window as it is.
    QTest::mouseDClick(window.bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 5));
    QVERIFY(!window.isMaximized());
}

void TestTop::minimiseAndClose()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.button("min.png"), Qt::LeftButton);
    QTRY_VERIFY(window.isMinimized());
    // Restored first, so that the close button is clicked on a normal window.
    window.showNormal();
    QTRY_VERIFY(!window.isMinimized());

    QTest::mouseClick(window.button("close.png"), Qt::LeftButton);
    // The click is handled before mouseClick() returns, so no polling is needed.
    QCOMPARE(window.closes, 1);
    QVERIFY(!window.isVisible());
}

// Supplies main() with an application object. The moc include after it is needed because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTop)
#include "tst_top.moc"
