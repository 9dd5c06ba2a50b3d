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

// One member of a tile set in the preview grid: a window tile, or a clock.
// kind: 'W' window, 'A' analogue clock, 'D' digital time and date,
// 'H' wide time and date line.
struct Member {
    char kind;
    int window;
    int row, col, rowSpan, colSpan;
};

// Members written as "W1@0,0", "W1@1,1+2x2" (span rows x columns), "A@1,2".
QVector<Member> parseMembers(const char *text)
{
    QVector<Member> out;
    const QStringList tokens =
        QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &tok : tokens) {
        Member m{tok.at(0).toLatin1(), 0, 0, 0, 1, 1};
        const int at = tok.indexOf(QLatin1Char('@'));
        m.window = tok.mid(1, at - 1).toInt();
        QString cell = tok.mid(at + 1);
        const int plus = cell.indexOf(QLatin1Char('+'));
        if (plus >= 0) {
            const QStringList span = cell.mid(plus + 1).split(QLatin1Char('x'));
            m.rowSpan = span.at(0).toInt();
            m.colSpan = span.at(1).toInt();
            cell.truncate(plus);
        }
        const QStringList rc = cell.split(QLatin1Char(','));
        m.row = rc.at(0).toInt();
        m.col = rc.at(1).toInt();
        out.append(m);
    }
    return out;
}

// The preview's tile sets: grid cells of every window and clock.
struct TileSet {
    char name;
    const char *members;
};

const TileSet tileSets[] = {
    {'A', "W1@0,0"},
    {'B', "W1@0,0 W2@0,3 W3@2,0 W4@2,3 A@1,2"},
    {'C', "W1@0,0+2x2 W2@0,2 W3@1,2 W4@2,0 W5@2,1 W6@2,2"},
    {'D', "W1@1,0 W2@1,1 W3@1,2 W4@1,3 W5@2,0 W6@2,1 W7@2,2 W8@2,3"},
    {'E', "W1@0,0 D@0,1 W2@0,2 W3@1,0 W4@1,1 W5@1,2 W6@2,0 W7@2,1 W8@2,2"},
    {'F', "W1@0,0 W2@0,1 W3@0,2 W4@1,0 D@1,1 W5@1,2 W6@2,0 W7@2,1 W8@2,2"},
    {'G', "W1@0,0 W2@0,1 W3@0,2 W4@1,0 W5@1,1 W6@1,2 W7@2,0 W8@2,1 W9@2,2"},
    {'H', "W2@0,0 W3@0,1 W4@0,2 W5@0,3 A@1,0 W1@1,1+1x2 D@1,3 W6@2,0 W7@2,1 W8@2,2 W9@2,3"},
    {'I', "W1@0,0+1x2 A@0,2 D@0,3 W2@1,0 W3@1,1 W4@1,2 W5@1,3 W6@2,0 W7@2,1 W8@2,2 W9@2,3"},
    {'J', "W1@0,0+1x2 W2@0,2+1x2 W3@1,0 W4@1,1 W5@1,2 W6@1,3 W7@2,0 W8@2,1 W9@2,2 W10@2,3"},
    {'K', "W1@0,0+2x2 W2@2,0+2x2 W3@0,2 W4@0,3 W5@1,2 W6@1,3 W7@2,2 W8@2,3 W9@3,2 W10@3,3"},
    {'L', "W1@1,1+2x2 W2@0,1 W3@0,2 W4@0,0 W5@1,0 W6@2,0 W7@3,0 W8@0,3 W9@1,3 W10@2,3 "
          "W11@3,3 H@3,1+1x2"},
    {'M', "W5@0,0 A@0,1 D@0,2 W9@0,3 W6@1,0 W10@1,3 W7@2,0 W1@2,1 W2@2,2 W11@2,3 W8@3,0 "
          "W3@3,1 W4@3,2 W12@3,3"},
    {'N', "W1@0,0 W2@0,1 W3@0,2 W4@0,3 W5@1,0 W6@1,1 W7@1,2 W8@1,3 W9@2,0 W10@2,1 W11@2,2 "
          "W12@2,3 W13@3,0 W14@3,1 W15@3,2 W16@3,3"},
};

// One layout variant (one mode button). Weights give the share of each grid
// column / row as the preview sizes them (empty = equal shares); rows and columns
// without a shown member take no space, as in a grid layout. sideMargin is the
// empty fraction of the width on each side.
struct Variant {
    int mode, nn;
    int width, height;
    char set;
    bool grey;      // grey preview background (dark otherwise)
    bool tileFrame; // tiles framed; otherwise the window numbers are framed
    bool clocks;    // the set's clocks are shown
    const char *colWeights;
    const char *rowWeights;
    double sideMargin;
};

// clang-format off
const Variant variants[] = {
    // Single window full screen: variant k shows window k.
    {1, 1, 70, 45, 'A', false, true, false, "", "", 0},
    {1, 2, 70, 45, 'A', false, true, false, "", "", 0},
    {1, 3, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 4, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 5, 70, 42, 'A', false, true, false, "", "", 0},
    {1, 6, 70, 42, 'A', false, true, false, "", "", 0},
    {1, 7, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 8, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 9, 70, 42, 'A', false, true, false, "", "", 0},
    {1, 10, 70, 42, 'A', false, true, false, "", "", 0},
    {1, 11, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 12, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 13, 70, 42, 'A', false, true, false, "", "", 0},
    {1, 14, 70, 42, 'A', false, true, false, "", "", 0},
    {1, 15, 70, 44, 'A', false, true, false, "", "", 0},
    {1, 16, 70, 44, 'A', false, true, false, "", "", 0},
    {4, 1, 135, 110, 'B', false, true, false, "", "", 0},
    {4, 2, 135, 130, 'B', true, false, false, "", "", 0},
    // Tiles W/2.5 wide and H/3 high in the corners, the clock W/6 square in the middle.
    {4, 3, 135, 110, 'B', true, false, true, "12,0,5,12", "4,3,4", 0},
    {6, 1, 160, 140, 'C', false, true, false, "", "", 0},
    {6, 2, 160, 140, 'C', true, false, false, "", "", 0},
    {8, 1, 140, 65, 'D', true, true, false, "", "", 0},
    {8, 2, 140, 65, 'D', true, false, false, "", "", 0},
    // The date clock is W/4 wide; the two other columns share the rest.
    {8, 3, 140, 110, 'E', true, false, true, "3,2,3", "", 0},
    {8, 4, 140, 110, 'F', true, false, true, "3,2,3", "", 0},
    // Three tiles of W/3.5 leave W/14 free on each side.
    {9, 1, 120, 90, 'G', false, true, false, "", "", 1.0 / 14},
    {9, 2, 120, 90, 'G', true, false, false, "", "", 1.0 / 14},
    {9, 3, 120, 90, 'H', true, false, true, "", "", 0},
    {9, 4, 120, 90, 'I', true, false, true, "", "", 0},
    // Windows 1 and 2 are twice as high as the others.
    {10, 1, 160, 120, 'J', false, true, false, "", "2,1,1", 0},
    {10, 2, 160, 115, 'J', true, false, false, "", "2,1,1", 0},
    {10, 3, 160, 115, 'K', true, false, false, "", "", 0},
    {11, 1, 180, 150, 'L', true, false, true, "", "", 0},
    {12, 1, 180, 150, 'M', true, false, true, "", "", 0},
    {16, 1, 180, 155, 'N', false, true, false, "", "", 0},
    {16, 2, 180, 160, 'N', true, false, false, "", "", 0},
};
// clang-format on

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

    QVector<Member> members;
    for (const TileSet &s : tileSets) {
        if (s.name == v.set)
            members = parseMembers(s.members);
    }
    if (!v.clocks) {
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [](const Member &m) { return m.kind != 'W'; }),
                      members.end());
    }

    int rows = 0, cols = 0;
    for (const Member &m : members) {
        rows = std::max(rows, m.row + m.rowSpan);
        cols = std::max(cols, m.col + m.colSpan);
    }
    QVector<int> colW = weightsOf(v.colWeights, cols);
    QVector<int> rowW = weightsOf(v.rowWeights, rows);
    // A row or column where no shown member starts takes no space.
    for (int i = 0; i < cols; ++i) {
        if (std::none_of(members.begin(), members.end(),
                         [i](const Member &m) { return m.col == i; }))
            colW[i] = 0;
    }
    for (int i = 0; i < rows; ++i) {
        if (std::none_of(members.begin(), members.end(),
                         [i](const Member &m) { return m.row == i; }))
            rowW[i] = 0;
    }

    const QRect screen = img.rect().adjusted(1, 1, -1, -1);
    const int margin = int(v.width * v.sideMargin);
    const QVector<int> xs = edgesOf(colW, screen.x() + margin, screen.width() - 2 * margin);
    const QVector<int> ys = edgesOf(rowW, screen.y(), screen.height());

    QPainter p(&img);
    for (const Member &m : members) {
        const QRect cell(QPoint(xs[m.col], ys[m.row]),
                         QPoint(xs[m.col + m.colSpan] - 1, ys[m.row + m.rowSpan] - 1));
        if (m.kind == 'A') {
            drawAnalogueClock(p, cell, c);
            continue;
        }
        if (m.kind == 'D' || m.kind == 'H') {
            drawDigitalClock(p, cell, c);
            continue;
        }
        const int number = v.set == 'A' ? v.nn : m.window;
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
    int lastMode = variants[0].mode;
    for (const Variant &v : variants) {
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
    for (const Variant &v : variants) {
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
    for (const QString &f : listed)
        ts << "    <file>" << f << "</file>\n";
    ts << "</qresource>\n</RCC>\n";
    return 0;
}
