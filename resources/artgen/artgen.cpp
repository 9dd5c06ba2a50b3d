// Draws the panel's pictures and writes the resource list for rcc.
//
//   lvartgen <outdir> [extra files relative to outdir ...]
//
// Writes <outdir>/images/StyleSheet/*.png, <outdir>/images/mode_btn/*.bmp and
// <outdir>/lvresources.qrc, which lists every picture and the extra files (the
// compiled translation catalogues), and <outdir>/pictures_sheet.png, all pictures
// on one sheet for viewing. Drawing uses QPainter on QImage only: no text
// or fonts, so no platform plugin is needed and the output does not depend on the
// fonts installed. Numbers are drawn as seven-segment digits.

#include "panel/previewlayouts.h"
#include "protocol/tables.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// ---------------------------------------------------------------------------
// Seven-segment digits

// Segments a..g as bits 0..6: a top, b upper right, c lower right, d bottom,
// e lower left, f upper left, g middle.
const unsigned char segmentBits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

int digitWidth(int h)
{
    return std::max(3, (h * 6 + 5) / 10);
}
int strokeOf(int h)
{
    return std::max(1, h / 7);
}

void drawDigit(QPainter &p, int x, int y, int h, int d, const QColor &c)
{
    const int w = digitWidth(h);
    const int t = strokeOf(h);
    const int mid = y + (h - t) / 2;
    const unsigned bits = segmentBits[d];
    const QRect seg[7] = {
        QRect(x, y, w, t),                     // a
        QRect(x + w - t, y, t, mid - y + t),   // b
        QRect(x + w - t, mid, t, y + h - mid), // c
        QRect(x, y + h - t, w, t),             // d
        QRect(x, mid, t, y + h - mid),         // e
        QRect(x, y, t, mid - y + t),           // f
        QRect(x, mid, w, t),                   // g
    };
    for (int i = 0; i < 7; ++i) {
        if (bits & (1u << i))
            p.fillRect(seg[i], c);
    }
}

// Width of a string of digits and ':' drawn at height h.
int textWidth(const QString &s, int h)
{
    const int gap = strokeOf(h);
    int w = 0;
    for (int i = 0; i < s.size(); ++i) {
        if (i > 0)
            w += gap;
        w += s.at(i) == QLatin1Char(':') ? strokeOf(h) : digitWidth(h);
    }
    return w;
}

// Largest digit height (at least 5) that fits s into w × h.
int fitHeight(const QString &s, int w, int h)
{
    int dh = std::max(5, h);
    while (dh > 5 && textWidth(s, dh) > w)
        --dh;
    return dh;
}

void drawText(QPainter &p, const QRect &box, const QString &s, int h, const QColor &c)
{
    const int w = textWidth(s, h);
    int x = box.x() + (box.width() - w) / 2;
    const int y = box.y() + (box.height() - h) / 2;
    const int t = strokeOf(h);
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (ch == QLatin1Char(':')) {
            p.fillRect(QRect(x, y + h / 4, t, t), c);
            p.fillRect(QRect(x, y + (3 * h) / 4 - t + 1, t, t), c);
            x += t + t;
        } else {
            drawDigit(p, x, y, h, ch.digitValue(), c);
            x += digitWidth(h) + t;
        }
    }
}

// ---------------------------------------------------------------------------
// Mode-button pictures

// One mode button's picture. Its tile set, background, frames and clocks are
// those the preview shows for the code (panel/previewlayouts); what is the
// picture's own is its size and, where the preview sizes its grid unevenly,
// the column and row weights (empty = equal shares) and the empty fraction of
// the width on each side. Rows and columns without a shown member take no
// space, as in a grid layout.
struct Picture {
    int code;
    int width, height;
    const char *colWeights;
    const char *rowWeights;
    double sideMargin;
};

// clang-format off
const Picture pictures[] = {
    // Single window full screen: variant k shows window k.
    {1, 70, 45, "", "", 0},
    {2, 70, 45, "", "", 0},
    {3, 70, 44, "", "", 0},
    {4, 70, 44, "", "", 0},
    {5, 70, 42, "", "", 0},
    {6, 70, 42, "", "", 0},
    {7, 70, 44, "", "", 0},
    {8, 70, 44, "", "", 0},
    {9, 70, 42, "", "", 0},
    {10, 70, 42, "", "", 0},
    {11, 70, 44, "", "", 0},
    {12, 70, 44, "", "", 0},
    {13, 70, 42, "", "", 0},
    {14, 70, 42, "", "", 0},
    {15, 70, 44, "", "", 0},
    {16, 70, 44, "", "", 0},
    {40, 135, 110, "", "", 0},
    {41, 135, 130, "", "", 0},
    // Tiles W/2.5 wide and H/3 high in the corners, the clock W/6 square in the middle.
    {42, 135, 110, "12,0,5,12", "4,3,4", 0},
    {60, 160, 140, "", "", 0},
    {61, 160, 140, "", "", 0},
    {80, 140, 65, "", "", 0},
    {81, 140, 65, "", "", 0},
    // The date clock is W/4 wide; the two other columns share the rest.
    {82, 140, 110, "3,2,3", "", 0},
    {83, 140, 110, "3,2,3", "", 0},
    // Three tiles of W/3.5 leave W/14 free on each side.
    {90, 120, 90, "", "", 1.0 / 14},
    {91, 120, 90, "", "", 1.0 / 14},
    {92, 120, 90, "", "", 0},
    {93, 120, 90, "", "", 0},
    // Windows 1 and 2 are twice as high as the others.
    {100, 160, 120, "", "2,1,1", 0},
    {101, 160, 115, "", "2,1,1", 0},
    {102, 160, 115, "", "", 0},
    {111, 180, 150, "", "", 0},
    {121, 180, 150, "", "", 0},
    {160, 180, 155, "", "", 0},
    {161, 180, 160, "", "", 0},
};
// clang-format on

// Everything one picture needs, from the shared tables and its own row.
struct Variant {
    int mode, nn; // family window count and the button's place in the family
    int width, height;
    int set;        // tile set 0 (A) … 13 (N)
    bool grey;      // grey preview background (dark otherwise)
    bool tileFrame; // tiles framed; otherwise the window numbers are framed
    bool clocks;    // the set's clocks are shown
    const char *colWeights;
    const char *rowWeights;
    double sideMargin;
};

Variant variantOf(const Picture &picture)
{
    const lv::LayoutFamily &family = lv::layoutFamilies[size_t(lv::layoutFamily(picture.code))];
    const preview::Arrangement &a = *preview::arrangementFor(picture.code);
    return {family.windows,
            picture.code - family.firstCode + 1,
            picture.width,
            picture.height,
            a.set,
            a.grey,
            a.tileFrame,
            a.showClocks,
            picture.colWeights,
            picture.rowWeights,
            picture.sideMargin};
}

QVector<Variant> variants()
{
    QVector<Variant> out;
    for (const Picture &picture : pictures)
        out.append(variantOf(picture));
    return out;
}

// Colours of one picture state: "on" is green, "off" grey.
struct Palette {
    QColor darkBg, greyBg, tile, frame, ink, edge;
};

const Palette offColours{QColor(44, 46, 50),    QColor(112, 114, 118), QColor(78, 82, 88),
                         QColor(170, 172, 176), QColor(215, 215, 215), QColor(140, 140, 140)};
const Palette onColours{QColor(12, 58, 26),    QColor(44, 122, 66),   QColor(28, 156, 62),
                        QColor(170, 255, 170), QColor(255, 255, 255), QColor(120, 255, 140)};

QVector<int> weightsOf(const char *text, int count)
{
    QVector<int> w(count, 1);
    const QStringList parts = QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && i < count; ++i)
        w[i] = parts.at(i).toInt();
    return w;
}

// Splits [start, start + length) into pieces proportional to the weights; returns
// the count + 1 edges.
QVector<int> edgesOf(const QVector<int> &weights, int start, int length)
{
    int total = 0;
    for (int w : weights)
        total += w;
    QVector<int> edges{start};
    int sum = 0;
    for (int w : weights) {
        sum += w;
        edges.append(start + (total > 0 ? (length * sum + total / 2) / total : 0));
    }
    return edges;
}

void drawAnalogueClock(QPainter &p, const QRect &cell, const Palette &c)
{
    const int side = std::min(cell.width(), cell.height()) - 4;
    if (side < 6)
        return;
    const QRectF face(cell.x() + (cell.width() - side) / 2.0,
                      cell.y() + (cell.height() - side) / 2.0, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(c.ink, std::max(1.0, side / 14.0)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(face.adjusted(0.5, 0.5, -0.5, -0.5));
    const QPointF centre = face.center();
    const double r = side / 2.0;
    // Hands at ten past ten; angles measured clockwise from twelve.
    const struct {
        double degrees, length;
    } hands[] = {{305.0, 0.5}, {60.0, 0.75}};
    for (const auto &h : hands) {
        const double a = h.degrees * 3.14159265358979 / 180.0;
        p.drawLine(centre, centre + QPointF(std::sin(a), -std::cos(a)) * r * h.length);
    }
    p.restore();
}

void drawDigitalClock(QPainter &p, const QRect &cell, const Palette &c)
{
    // Time on the upper part, a date bar under it.
    const QRect inner = cell.adjusted(3, 3, -3, -3);
    if (inner.width() < 8 || inner.height() < 8)
        return;
    const QString time = QStringLiteral("12:00");
    const int h = fitHeight(time, inner.width(), inner.height() * 2 / 5);
    const QRect timeBox(inner.x(), inner.y() + inner.height() / 2 - h, inner.width(), h);
    drawText(p, timeBox, time, h, c.ink);
    const int barH = std::max(1, h / 4);
    const int barW = textWidth(time, h);
    p.fillRect(QRect(inner.x() + (inner.width() - barW) / 2, inner.y() + inner.height() / 2 + h / 2,
                     barW, barH),
               c.frame);
}

QImage drawModePicture(const Variant &v, bool on)
{
    const Palette &c = on ? onColours : offColours;
    QImage img(v.width, v.height, QImage::Format_RGB32);
    img.fill(v.grey ? c.greyBg : c.darkBg);

    QVector<preview::Cell> members = preview::tileSetCells(v.set);
    if (!v.clocks) {
        members.erase(std::remove_if(
                          members.begin(), members.end(),
                          [](const preview::Cell &m) { return m.member != preview::Member::Tile; }),
                      members.end());
    }

    int rows = 0, cols = 0;
    for (const preview::Cell &m : members) {
        rows = std::max(rows, m.row + m.rowSpan);
        cols = std::max(cols, m.column + m.columnSpan);
    }
    QVector<int> colW = weightsOf(v.colWeights, cols);
    QVector<int> rowW = weightsOf(v.rowWeights, rows);
    // A row or column where no shown member starts takes no space.
    for (int i = 0; i < cols; ++i) {
        if (std::none_of(members.begin(), members.end(),
                         [i](const preview::Cell &m) { return m.column == i; }))
            colW[i] = 0;
    }
    for (int i = 0; i < rows; ++i) {
        if (std::none_of(members.begin(), members.end(),
                         [i](const preview::Cell &m) { return m.row == i; }))
            rowW[i] = 0;
    }

    const QRect screen = img.rect().adjusted(1, 1, -1, -1);
    const int margin = int(v.width * v.sideMargin);
    const QVector<int> xs = edgesOf(colW, screen.x() + margin, screen.width() - 2 * margin);
    const QVector<int> ys = edgesOf(rowW, screen.y(), screen.height());

    QPainter p(&img);
    for (const preview::Cell &m : members) {
        const QRect cell(QPoint(xs[m.column], ys[m.row]),
                         QPoint(xs[m.column + m.columnSpan] - 1, ys[m.row + m.rowSpan] - 1));
        if (m.member == preview::Member::AnalogueClock) {
            drawAnalogueClock(p, cell, c);
            continue;
        }
        if (m.member != preview::Member::Tile) {
            drawDigitalClock(p, cell, c);
            continue;
        }
        // The one-window modes' single tile shows the window of its button.
        const int number = v.mode == 1 ? v.nn : m.window;
        const QString label = QString::number(number);
        QRect tile;
        if (v.tileFrame) {
            // Framed tiles with a gap between neighbours.
            tile = cell.adjusted(1, 1, -1, -1);
            p.fillRect(tile, c.tile);
            p.setPen(c.frame);
            p.drawRect(tile.adjusted(0, 0, -1, -1));
        } else {
            // Tiles edge to edge, parted by a thin line; the number sits in a box.
            tile = cell;
            p.fillRect(tile.adjusted(0, 0, -1, -1), c.tile);
        }
        const int h = fitHeight(label, tile.width() * 2 / 3, tile.height() * 9 / 20);
        if (!v.tileFrame) {
            const int w = textWidth(label, h);
            const int pad = std::max(2, h / 4);
            const QRect box(tile.x() + (tile.width() - w) / 2 - pad,
                            tile.y() + (tile.height() - h) / 2 - pad, w + 2 * pad, h + 2 * pad);
            p.setPen(c.frame);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        drawText(p, tile, label, h, c.ink);
    }
    p.setPen(c.edge);
    p.setBrush(Qt::NoBrush);
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return img;
}

// ---------------------------------------------------------------------------
// Style pictures (title bar buttons, combo arrows, splitter line)

enum class Glyph { Cross, Bar, Box, Line, ArrowUp, ArrowDown };

struct StylePicture {
    const char *name;
    int width, height;
    Glyph glyph;
};

const StylePicture stylePictures[] = {
    {"close", 128, 128, Glyph::Cross},    {"min", 128, 128, Glyph::Bar},
    {"max", 72, 64, Glyph::Box},          {"limit", 552, 10, Glyph::Line},
    {"combox1", 108, 86, Glyph::ArrowUp}, {"combox2", 108, 86, Glyph::ArrowDown},
};

QImage drawStylePicture(const StylePicture &s)
{
    QImage img(s.width, s.height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor light(225, 228, 232);
    const QColor arrow(70, 74, 80);
    const double w = s.width, h = s.height;
    switch (s.glyph) {
    case Glyph::Cross:
        p.setPen(QPen(light, w / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(w * 0.25, h * 0.25), QPointF(w * 0.75, h * 0.75));
        p.drawLine(QPointF(w * 0.75, h * 0.25), QPointF(w * 0.25, h * 0.75));
        break;
    case Glyph::Bar:
        p.setPen(QPen(light, w / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(w * 0.25, h * 0.5), QPointF(w * 0.75, h * 0.5));
        break;
    case Glyph::Box: {
        const double t = h / 10;
        p.setPen(QPen(light, t, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const QRectF frame(w * 0.22, h * 0.22, w * 0.56, h * 0.56);
        p.drawRect(frame);
        p.fillRect(QRectF(frame.left(), frame.top(), frame.width(), t * 1.5), light);
        break;
    }
    case Glyph::Line: {
        // A bright line in the middle that fades out towards both ends.
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0.0, QColor(150, 155, 160, 0));
        g.setColorAt(0.5, QColor(150, 155, 160, 255));
        g.setColorAt(1.0, QColor(150, 155, 160, 0));
        p.fillRect(QRectF(0, h * 0.3, w, h * 0.4), g);
        break;
    }
    case Glyph::ArrowUp:
    case Glyph::ArrowDown: {
        const bool up = s.glyph == Glyph::ArrowUp;
        const double tip = up ? h * 0.3 : h * 0.7;
        const double base = up ? h * 0.7 : h * 0.3;
        QPolygonF tri;
        tri << QPointF(w * 0.25, base) << QPointF(w * 0.75, base) << QPointF(w * 0.5, tip);
        p.setPen(Qt::NoPen);
        p.setBrush(arrow);
        p.drawPolygon(tri);
        break;
    }
    }
    return img;
}

bool save(const QImage &img, const QString &dir, const QString &file, const char *format,
          QStringList &listed)
{
    const QString rel = dir + QLatin1Char('/') + file;
    if (!img.save(rel, format)) {
        std::fprintf(stderr, "lvartgen: cannot write %s\n",
                     qPrintable(QDir::current().filePath(rel)));
        return false;
    }
    listed.append(rel);
    return true;
}

// Lays all pictures out on one sheet for a person to look at: one row per layout
// family with each variant's "on" picture above its "off" picture, then the style
// pictures on a mid-grey ground (they are light and partly transparent).
QImage drawSheet()
{
    const int gap = 8;
    struct Placed {
        QImage img;
        QPoint at;
    };
    QVector<Placed> placed;
    int x = gap, y = gap, rowHeight = 0, sheetWidth = 0;
    const QVector<Variant> all = variants();
    int lastMode = all.first().mode;
    for (const Variant &v : all) {
        if (v.mode != lastMode || x > 1000) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
            lastMode = v.mode;
        }
        const QImage on = drawModePicture(v, true);
        placed.append({on, QPoint(x, y)});
        placed.append({drawModePicture(v, false), QPoint(x, y + on.height() + 2)});
        x += v.width + gap;
        sheetWidth = std::max(sheetWidth, x);
        rowHeight = std::max(rowHeight, 2 * v.height + 2);
    }
    x = gap;
    y += rowHeight + gap;
    rowHeight = 0;
    for (const StylePicture &s : stylePictures) {
        placed.append({drawStylePicture(s), QPoint(x, y)});
        x += s.width + gap;
        sheetWidth = std::max(sheetWidth, x);
        rowHeight = std::max(rowHeight, s.height);
    }
    QImage sheet(sheetWidth, y + rowHeight + gap, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    for (const Placed &pl : placed)
        p.drawImage(pl.at, pl.img);
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lvartgen <outdir> [extra files relative to outdir ...]\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    const QString styleDir = QStringLiteral("images/StyleSheet");
    const QString modeDir = QStringLiteral("images/mode_btn");
    if (!out.mkpath(styleDir) || !out.mkpath(modeDir) || !QDir::setCurrent(out.absolutePath())) {
        std::fprintf(stderr, "lvartgen: cannot create %s\n", argv[1]);
        return 1;
    }

    QStringList listed;
    bool ok = true;
    for (const StylePicture &s : stylePictures) {
        ok = save(drawStylePicture(s), styleDir,
                  QString::fromLatin1(s.name) + QStringLiteral(".png"), "PNG", listed) &&
             ok;
    }
    for (const Variant &v : variants()) {
        for (const bool on : {true, false}) {
            const QString file = QStringLiteral("mode_%1_%2_%3.bmp")
                                     .arg(v.mode)
                                     .arg(v.nn, 2, 10, QLatin1Char('0'))
                                     .arg(on ? QStringLiteral("on") : QStringLiteral("off"));
            ok = save(drawModePicture(v, on), modeDir, file, "BMP", listed) && ok;
        }
    }
    for (int i = 2; i < argc; ++i)
        listed.append(QString::fromLocal8Bit(argv[i]));
    if (!ok)
        return 1;
    // Not part of the bundle: a sheet of all pictures beside it.
    drawSheet().save(QStringLiteral("pictures_sheet.png"), "PNG");

    QFile qrc(QStringLiteral("lvresources.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "lvartgen: cannot write lvresources.qrc\n");
        return 1;
    }
    QTextStream ts(&qrc);
    ts << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    // The mode buttons' pictures are stored as they are: a layout switch
    // restyles two buttons, and the style engine reads each picture's size
    // again, which from compressed data means inflating the whole bitmap.
    for (const QString &f : listed)
        ts << (f.startsWith(QLatin1String("images/mode_btn/"))
                   ? "    <file compression-algorithm=\"none\">"
                   : "    <file>")
           << f << "</file>\n";
    ts << "</qresource>\n</RCC>\n";
    return 0;
}
