#pragma once
// Operator gestures for tests that drive a window by its widgets' object
// names. Each first makes current the stacked pages that hold the widget,
// as the page buttons would.

#include "device/deviceconnection.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

// The child of `window` named `name`; a missing one ends the test program.
template <typename T> T *widget(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qFatal("no widget %s", qPrintable(name));
    return found;
}

// Makes the stacked pages that hold `w` current.
inline void reveal(QWidget *w)
{
    for (QWidget *child = w; child && child->parentWidget(); child = child->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget()))
            stack->setCurrentWidget(child);
    }
}

// An operator is slower than the line's pace (a frame every 20 ms, newer
// values replacing queued ones): a gesture waits until the frames of the
// one before have left, so that each gesture's frames reach the device.
inline void letFramesLeave(QWidget &window)
{
    const auto *connection = window.findChild<DeviceConnection *>();
    if (connection &&
        !QTest::qWaitFor([connection] { return connection->pendingFrames() == 0; }, 2000))
        qWarning("frames still wait for the device after 2 s");
}

inline void click(QWidget &window, const QString &name)
{
    letFramesLeave(window);
    auto *button = widget<QAbstractButton>(window, name);
    reveal(button);
    // A radio button takes clicks on its circle and text only (Qt 6 checks
    // this), which a wide one does not have in its middle.
    const QPoint at = qobject_cast<QRadioButton *>(button) ? QPoint(8, button->height() / 2)
                                                           : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// Chooses an item as the operator does: opens the list, moves to the item
// and presses Return, so the combo emits activated also for the item it
// already shows.
inline void choose(QWidget &window, const QString &name, int index)
{
    letFramesLeave(window);
    auto *combo = widget<QComboBox>(window, name);
    reveal(combo);
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    view->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
}

// Clicks the button named `buttonName` in the next modal window (a question)
// as soon as it is open, and stores that window's object name in `boxName`.
// Returns at once: the question's own exec() runs the polling. Gives up
// after 5 s without a question.
inline void answerNextQuestion(const QString &buttonName, QString *boxName = nullptr)
{
    auto *timer = new QTimer(qApp);
    auto *age = new QElapsedTimer;
    age->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, age, buttonName, boxName] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *button = modal ? modal->findChild<QAbstractButton *>(buttonName) : nullptr;
        if (!button && age->elapsed() < 5000)
            return;
        delete age;
        timer->stop();
        timer->deleteLater();
        if (!button)
            return;
        if (boxName)
            *boxName = modal->objectName();
        button->click();
    });
    timer->start(10);
}

// Clicks the button `name` and answers the question it asks with its Ok
// button ("<name>_yes").
inline void clickAndConfirm(QWidget &window, const QString &name)
{
    answerNextQuestion(name + QLatin1String("_yes"));
    click(window, name);
}
