#include "widgets/top.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

const char titleAreaStyle[] =
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0   #202020 , stop:0.05 "
    "#1F1F1F ,stop:0.1 #1E1E1E , stop:0.15 #1D1D1D ,stop:0.2 #1C1C1C , stop:0.25 #1B1B1B ,stop:0.3 "
    "#1A1A1A , stop:0.35 #191919 ,stop:0.4 #181818 , stop:0.45 #171717 ,stop:0.5 #161616 , "
    "stop:0.55 #151515 ,stop:0.6 #141414 , stop:0.65 #131313 ,stop:0.7 #121212 , stop:0.75 "
    "#111111 ,stop:0.8 #101010 , stop:0.85 #0F0F0F ,stop:0.9 #0E0E0E , stop:0.95 #0D0D0D ,stop:1  "
    " #0C0C0C );";
const char lowerStripStyle[] =
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #404040 , stop:1 #535353)";

QString buttonStyle(const char *picture)
{
    return QStringLiteral("QPushButton{image: url(:/images/StyleSheet/%1);color: "
                          "white;border-radius:0px;}QPushButton:hover{background-color:white; "
                          "color: black;}")
        .arg(QLatin1String(picture));
}

} // namespace

Top::Top(QWidget *parent)
    : QWidget(parent), titleArea(new QWidget), lowerStrip(new QWidget), titleLabel(new QLabel),
      maxButton(new QPushButton), minButton(new QPushButton), closeButton(new QPushButton),
      mainLayout(new QVBoxLayout(this))
{
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(titleArea, 6);
    mainLayout->addWidget(lowerStrip, 1);

    titleArea->setAttribute(Qt::WA_StyledBackground);
    lowerStrip->setAttribute(Qt::WA_StyledBackground);
    titleArea->setStyleSheet(titleAreaStyle);
    lowerStrip->setStyleSheet(lowerStripStyle);

    auto *titleRow = new QHBoxLayout(titleArea);
    titleRow->setContentsMargins(0, 0, 2, 0);
    titleLabel->setFixedSize(180, 22);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();

    const struct {
        QPushButton *button;
        const char *picture;
    } buttons[] = {{minButton, "min.png"}, {maxButton, "max.png"}, {closeButton, "close.png"}};
    for (const auto &b : buttons) {
        b.button->setFixedSize(30, 21);
        b.button->setStyleSheet(buttonStyle(b.picture));
        titleRow->addWidget(b.button);
    }

    connect(minButton, &QPushButton::clicked, this, [this] {
        if (QWidget *window = parentWidget())
            window->showMinimized();
    });
    connect(maxButton, &QPushButton::clicked, this, &Top::toggleMaximised);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (QWidget *window = parentWidget())
            window->close();
    });
}

void Top::toggleMaximised()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void Top::mousePressEvent(QMouseEvent *event)
{
    dragging = true;
    lastX = event->globalPos().x();
    lastY = event->globalPos().y();
    QWidget::mousePressEvent(event);
}

void Top::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void Top::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *window = parentWidget();
    if (dragging && window) {
        const QPoint from = window->pos();
        const int x = event->globalPos().x();
        const int y = event->globalPos().y();
        window->move(from.x() + x - lastX, from.y() + y - lastY);
        lastX = x;
        lastY = y;
    }
    QWidget::mouseMoveEvent(event);
}
