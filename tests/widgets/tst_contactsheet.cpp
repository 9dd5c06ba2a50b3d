// Draws every display widget and every picture of the resource bundle into one PNG
// (LV_CONTACT_SHEET in the build directory) for a person to look at. A picture that does
// not load is drawn as a labelled placeholder of its expected size; the sheet is still
// written, and the test then fails naming every picture missing or of another size.
#include "resources/resources.h"
#include "support/chinesecatalogue.h"
#include "widgets/modegroupbox.h"
#include "widgets/myhtimedate.h"
#include "widgets/mytimedate.h"
#include "widgets/mytimewidget.h"
#include "widgets/top.h"

#include <QGridLayout>
#include <QPainter>
#include <QtTest>
#include <functional>
#include <vector>

namespace
{

const QDateTime fixedMoment(QDate(2021, 3, 2), QTime(15, 4, 9));
const QColor panelBackground(57, 60, 65);
const int sheetWidth = 1240;
const int margin = 10;

struct TileState {
    const char *caption;
    std::vector<std::pair<int, int>> settings; // code, value
    std::function<void(ModeGroupBox &)> extra;
};

const TileState tileStates[] = {
    {"new tile", {}, nullptr},
    {"selected + number frame",
     {},
     [](ModeGroupBox &t) {
         t.setSelectedFrame(true);
         t.setNumberFrame(true);
         t.setNumberText("5");
         t.setUmdText("CAMERA 5");
     }},
    {"63=0 black frames", {{63, 0}}, nullptr},
    {"63=1 white frames", {{63, 1}}, nullptr},
    {"UMD red on yellow (59=2, 60=6)", {{59, 2}, {60, 6}}, nullptr},
    {"OSD 61=4 62=1, TC 84=7 85=15", {{61, 4}, {62, 1}, {84, 7}, {85, 15}}, nullptr},
    {"59=14 trans on 60=7 white", {{59, 14}, {60, 7}}, nullptr},
    {"59=15 halftrans on 60=7 white", {{59, 15}, {60, 7}}, nullptr},
    {"59=99 after red: default", {{59, 2}, {59, 99}}, nullptr},
    {"54, 55, 93, 94 = 0 (all off)", {{54, 0}, {55, 0}, {93, 0}, {94, 0}}, nullptr},
    {"setSelectedFrame(false)", {}, [](ModeGroupBox &t) { t.setSelectedFrame(false); }},
    {"colours 9 ... 13 on 59-85",
     {{59, 10}, {60, 11}, {61, 12}, {62, 13}, {84, 9}, {85, 8}},
     nullptr},
};

struct ModeArt {
    int mode;
    int width;
    std::vector<int> heights; // one per variant 01, 02, ...
};

const ModeArt modeArt[] = {
    {1, 70, {45, 45, 44, 44, 42, 42, 44, 44, 42, 42, 44, 44, 42, 42, 44, 44}},
    {4, 135, {110, 130, 110}},
    {6, 160, {140, 140}},
    {8, 140, {65, 65, 110, 110}},
    {9, 120, {90, 90, 90, 90}},
    {10, 160, {120, 115, 115}},
    {11, 180, {150}},
    {12, 180, {150}},
    {16, 180, {155, 160}},
};

struct StylePicture {
    const char *name;
    QSize size;
};

const StylePicture stylePictures[] = {
    {"close.png", {128, 128}}, {"min.png", {128, 128}},    {"max.png", {72, 64}},
    {"limit.png", {552, 10}},  {"combox2.png", {108, 86}}, {"combox1.png", {108, 86}},
};

// Lays out captioned cells left to right, row by row.
class Sheet
{
public:
    explicit Sheet(QPainter &painter) : p(painter) {}

    void heading(const QString &text)
    {
        newRow();
        QFont f = p.font();
        f.setPointSize(14);
        f.setBold(true);
        p.save();
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(margin, y, sheetWidth, 30), Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
        y += 34;
    }

    // Reserves a cell for content of the given size under a caption; returns its origin.
    QPoint cell(const QSize &content, const QString &caption, const QColor &captionColour)
    {
        const int w = qMax(content.width(), 110);
        if (x + w > sheetWidth - margin)
            newRow();
        p.save();
        p.setPen(captionColour);
        const QString shown = p.fontMetrics().elidedText(caption, Qt::ElideRight, w + 16);
        p.drawText(QRect(x, y, w + 16, 18), Qt::AlignLeft | Qt::AlignVCenter, shown);
        p.restore();
        const QPoint origin(x, y + 20);
        x += w + 20;
        rowHeight = qMax(rowHeight, content.height() + 20);
        return origin;
    }

    void newRow()
    {
        if (x > margin)
            y += rowHeight + 14;
        x = margin;
        rowHeight = 0;
    }

    int bottom() const { return y + rowHeight + margin; }

private:
    QPainter &p;
    int x = margin;
    int y = margin;
    int rowHeight = 0;
};

// Draws a widget on the panel's background with a band of it all round, so that white and
// black frames both show.
void drawWidget(QPainter &p, Sheet &sheet, QWidget &w, const QString &caption)
{
    const int pad = 6;
    w.show();
    QCoreApplication::processEvents();
    const QPoint at = sheet.cell(w.size() + QSize(2 * pad, 2 * pad), caption, Qt::black);
    p.fillRect(QRect(at, w.size() + QSize(2 * pad, 2 * pad)), panelBackground);
    w.render(&p, at + QPoint(pad, pad), QRegion(), QWidget::DrawChildren);
}

// Draws a picture at its natural size (shrunk to fit a wide one), or a placeholder.
// Returns false for a picture that is missing or of an unexpected size.
bool drawPicture(QPainter &p, Sheet &sheet, const QString &path, const QString &caption,
                 const QSize &expected)
{
    const QImage image(path);
    const bool ok = !image.isNull() && image.size() == expected;
    QSize shown = image.isNull() ? expected : image.size();
    if (shown.width() > 400)
        shown.scale(400, shown.height(), Qt::KeepAspectRatio);
    const QString size = image.isNull()
                             ? QStringLiteral("MISSING")
                             : QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
    const QPoint at = sheet.cell(shown, caption + " " + size, ok ? Qt::black : Qt::red);
    const QRect target(at, shown);
    if (image.isNull()) {
        p.save();
        p.fillRect(target, QColor(255, 220, 220));
        p.setPen(QPen(Qt::red, 1, Qt::DashLine));
        p.drawRect(target.adjusted(0, 0, -1, -1));
        p.drawLine(target.topLeft(), target.bottomRight());
        p.drawLine(target.topRight(), target.bottomLeft());
        p.restore();
    } else {
        // Checkerboard behind, so transparent parts show as such.
        const int s = 8;
        for (int yy = 0; yy < target.height(); yy += s)
            for (int xx = 0; xx < target.width(); xx += s)
                p.fillRect(QRect(target.x() + xx, target.y() + yy, qMin(s, target.width() - xx),
                                 qMin(s, target.height() - yy)),
                           ((xx + yy) / s) % 2 ? QColor(90, 90, 90) : QColor(120, 120, 120));
        p.drawImage(target, image);
    }
    return ok;
}

} // namespace

class TestContactSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvInitResources(); }
    void writeSheet();
};

void TestContactSheet::writeSheet()
{
    QImage canvas(sheetWidth, 6000, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    Sheet sheet(p);

    sheet.heading("ModeGroupBox: states after applySetting (code=value)");
    for (const TileState &state : tileStates) {
        ModeGroupBox tile;
        tile.resize(270, 170);
        for (const auto &[code, value] : state.settings)
            tile.applySetting(quint8(code), value, QString());
        if (state.extra)
            state.extra(tile);
        drawWidget(p, sheet, tile, state.caption);
    }

    {
        ChineseCatalogue chinese;
        QVERIFY(chinese.install());
        ModeGroupBox tile;
        chinese.remove();
        tile.resize(270, 170);
        drawWidget(p, sheet, tile, "new tile, Chinese catalogue");
    }

    const QString when = fixedMoment.toString("yyyy-MM-dd hh:mm:ss");
    sheet.heading("Clocks at " + when);
    MyTimeDate vertical;
    vertical.showDateTime(fixedMoment);
    drawWidget(p, sheet, vertical, "MyTimeDate");
    MyHTimeDate horizontal;
    horizontal.showDateTime(fixedMoment);
    drawWidget(p, sheet, horizontal, "MyHTimeDate");
    for (const QSize size : {QSize(200, 200), QSize(280, 140), QSize(120, 200)}) {
        MyTimeWidget clock;
        clock.resize(size);
        const QPoint at = sheet.cell(
            size, QStringLiteral("MyTimeWidget %1x%2").arg(size.width()).arg(size.height()),
            Qt::black);
        p.fillRect(QRect(at, size), panelBackground);
        p.save();
        p.translate(at);
        p.setClipRect(QRect(QPoint(), size));
        clock.paintClock(p, fixedMoment.time());
        p.restore();
    }

    sheet.heading("Top (title bar), 1:1 and 2x");
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *bar = new Top(&window);
    bar->setFixedHeight(21);
    grid->addWidget(bar, 0, 0);
    window.resize(600, 21);
    window.show();
    QCoreApplication::processEvents();
    const QImage barImage = bar->grab().toImage();
    p.drawImage(sheet.cell(barImage.size(), "Top 600x21", Qt::black), barImage);
    sheet.newRow();
    const QSize doubled = barImage.size() * 2;
    p.drawImage(QRect(sheet.cell(doubled, "Top 2x", Qt::black), doubled), barImage);

    QStringList bad; // pictures missing or of another size
    sheet.heading(":/images/StyleSheet/");
    for (const StylePicture &picture : stylePictures) {
        const QString path = QStringLiteral(":/images/StyleSheet/") + picture.name;
        if (!drawPicture(p, sheet, path, picture.name, picture.size))
            bad << path;
    }

    sheet.heading(":/images/mode_btn/mode_M_NN_on.bmp and _off.bmp, captioned M_NN");
    int pictures = 6;
    for (const ModeArt &art : modeArt) {
        sheet.newRow();
        for (size_t v = 0; v < art.heights.size(); ++v) {
            for (const char *state : {"on", "off"}) {
                const QString name = QStringLiteral("mode_%1_%2_%3.bmp")
                                         .arg(art.mode)
                                         .arg(int(v + 1), 2, 10, QLatin1Char('0'))
                                         .arg(QLatin1String(state));
                const QString caption = QStringLiteral("%1_%2 %3")
                                            .arg(art.mode)
                                            .arg(int(v + 1), 2, 10, QLatin1Char('0'))
                                            .arg(QLatin1String(state));
                const QString path = ":/images/mode_btn/" + name;
                if (!drawPicture(p, sheet, path, caption, QSize(art.width, art.heights[v])))
                    bad << path;
                ++pictures;
            }
        }
    }
    QCOMPARE(pictures, 78);
    p.end();

    const QImage sheetImage = canvas.copy(0, 0, sheetWidth, sheet.bottom());
    QVERIFY(sheetImage.save(QStringLiteral(LV_CONTACT_SHEET)));
    qInfo("Contact sheet: %s", LV_CONTACT_SHEET);
    const QString missing = QStringLiteral("%1 of 78 pictures missing or of another size (red "
                                           "on the sheet): %2")
                                .arg(bad.size())
                                .arg(bad.join(QLatin1String(", ")));
    QVERIFY2(bad.isEmpty(), qPrintable(missing));
}

QTEST_MAIN(TestContactSheet)
#include "tst_contactsheet.moc"
