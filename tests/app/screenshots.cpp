// Saves pictures of the control panel at start, of its work area and of the
// settings window (as opened, and after a refused CONNECT and APPLY in serial
// mode), in English and in Chinese, and a contact sheet of the preview in
// every layout mode (preview_modes.png), for review:
//   panel_screenshots <directory>
// Run under a display (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen.
// The settings store is a private temporary one.

#include "app/startup.h"
#include "panel/lvx_widget.h"
#include "resources/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace
{

void save(QWidget *widget, const QDir &dir, const QString &name)
{
    QTest::qWait(400); // let the window system map and paint the window
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
}

// The preview in each of the 36 layout modes, its code written under it.
void savePreviewModes(LVX_Widget *panel, const QDir &dir)
{
    static const int codes[] = {1,  2,  3,  4,  5,  6,   7,   8,   9,   10,  11,  12,
                                13, 14, 15, 16, 40, 41,  42,  60,  61,  80,  81,  82,
                                83, 90, 91, 92, 93, 100, 101, 102, 111, 121, 160, 161};
    constexpr int Columns = 6, CellWidth = 320, LabelHeight = 24;
    auto *preview = panel->findChild<QWidget *>(QStringLiteral("groupBox_mode"));
    panel->showWorkArea(true);
    QTest::qWait(200);

    QList<QImage> shots;
    for (int code : codes) {
        panel->showLayoutMode(code);
        QTest::qWait(60); // layout and paint
        shots << preview->grab().toImage().scaledToWidth(CellWidth, Qt::SmoothTransformation);
    }
    int cellHeight = 0;
    for (const QImage &shot : shots)
        cellHeight = qMax(cellHeight, shot.height());
    cellHeight += LabelHeight;
    const int rows = (int(shots.size()) + Columns - 1) / Columns;
    QImage sheet(Columns * CellWidth, rows * cellHeight, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < shots.size(); ++i) {
        const QPoint origin((i % Columns) * CellWidth, (i / Columns) * cellHeight);
        painter.drawImage(origin, shots[i]);
        painter.drawRect(QRect(origin, QSize(CellWidth - 1, cellHeight - 1)));
        painter.drawText(
            QRect(origin.x(), origin.y() + cellHeight - LabelHeight, CellWidth, LabelHeight),
            Qt::AlignCenter, QStringLiteral("code %1").arg(codes[i]));
    }
    painter.end();
    const QString path = dir.filePath(QStringLiteral("preview_modes.png"));
    std::printf("%s %s\n", sheet.save(path) ? "saved" : "FAILED", qPrintable(path));
    panel->showWorkArea(false);
}

QWidget *settingsWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("SetWidget"))
            return widget;
    }
    return nullptr;
}

// What an operator meets in the settings window: Serial Port chosen with the
// keyboard, a CONNECT to a port that does not exist, an APPLY of a gateway
// outside the subnet. Both reasons show under their buttons.
void showRefusals(QWidget *settings)
{
    auto *mode = settings->findChild<QComboBox *>(QStringLiteral("comboBox_connection_mode"));
    if (mode->currentIndex() == 0)
        QTest::keyClick(mode, Qt::Key_Down);
    auto *port = settings->findChild<QComboBox *>(QStringLiteral("comCOM"));
    port->setEditText(QStringLiteral("/dev/ttyUSB7"));
    QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("btn_connect")),
                      Qt::LeftButton);
    settings->findChild<QLineEdit *>(QStringLiteral("lineEdit_ip"))
        ->setText(QStringLiteral("192.168.1.100"));
    settings->findChild<QLineEdit *>(QStringLiteral("lineEdit_defaultGateway"))
        ->setText(QStringLiteral("192.168.2.1"));
    QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("btn_apply")),
                      Qt::LeftButton);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: panel_screenshots <directory>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    lvInitResources();

    QCoreApplication::setOrganizationName(QStringLiteral("KTZ-Qt"));
    QCoreApplication::setApplicationName(QStringLiteral("translator"));
    QSettings().setValue(QStringLiteral("Language"), QStringLiteral("EN"));

    LinkEndpoints endpoints;
    endpoints.broadcastAddress = QHostAddress::LocalHost;
    endpoints.localPort = 0;
    const std::unique_ptr<LVX_Widget> panel = startControlPanel(endpoints);
    panel->show();
    savePreviewModes(panel.get(), dir);

    for (const char *language : {"en", "cn"}) {
        const QString suffix = QLatin1String(language);
        if (suffix == QLatin1String("cn")) {
            auto *combo = panel->findChild<QComboBox *>(QStringLiteral("comboBox_language"));
            combo->setCurrentIndex(1);
            emit combo->activated(1);
        }
        panel->showWorkArea(false);
        save(panel.get(), dir, QStringLiteral("panel_start_") + suffix);

        panel->showWorkArea(true);
        save(panel.get(), dir, QStringLiteral("panel_workarea_") + suffix);
        panel->showWorkArea(false);

        panel->findChild<QPushButton *>(QStringLiteral("btn_settings"))->click();
        QWidget *settings = settingsWindow();
        if (settings) {
            save(settings, dir, QStringLiteral("settings_") + suffix);
            showRefusals(settings);
            save(settings, dir, QStringLiteral("settings_refused_") + suffix);
            settings->hide();
        }
    }
    return 0;
}
