// Writes the control page's layout tables as JSON, from the tables the
// panel's preview and its mode-button pictures are drawn from, at build time:
//
//   lvlayoutsjson <out.json>
//
// The page draws every layout and the picker's pictures from this file only,
// so a change of the panel's tables reaches the page with the next build.

#include "panel/previewlayouts.h"
#include "protocol/tables.h"
#include "widgets/modegroupbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{

// The switch has no default, so a compiler that warns about unhandled enumerators points at a
// newly added Member. The return after it covers a value outside the enum.
const char *memberName(preview::Member m)
{
    switch (m) {
    case preview::Member::Tile:
        return "tile";
    case preview::Member::AnalogueClock:
        return "analogueClock";
    case preview::Member::DateClock:
        return "dateClock";
    case preview::Member::WideDateClock:
        return "wideDateClock";
    }
    return "tile";
}

// The cells a mode shows, moved so that the first row and column used are 0.
QJsonObject layoutObject(int code, const preview::Arrangement &a)
{
    QVector<preview::Cell> shown;
    // Clock cells are dropped here when the arrangement hides them, so they affect neither the
    // cell list nor the size worked out below.
    for (const preview::Cell &c : preview::tileSetCells(a.set)) {
        if (c.member == preview::Member::Tile || a.showClocks)
            shown.append(c);
    }
    // bottom and right are one past the last cell used. Two single-row cells at rows 1 and 2 give
    // top 1 and bottom 3: two rows, written as rows 0 and 1.
    int top = INT_MAX, left = INT_MAX, bottom = 0, right = 0;
    for (const preview::Cell &c : shown) {
        top = std::min(top, c.row);
        left = std::min(left, c.column);
        bottom = std::max(bottom, c.row + c.rowSpan);
        right = std::max(right, c.column + c.columnSpan);
    }
    QJsonArray cells;
    for (const preview::Cell &c : shown) {
        QJsonObject cell{{QStringLiteral("kind"), QLatin1String(memberName(c.member))},
                         {QStringLiteral("row"), c.row - top},
                         {QStringLiteral("column"), c.column - left},
                         {QStringLiteral("rowSpan"), c.rowSpan},
                         {QStringLiteral("columnSpan"), c.columnSpan}};
        // Clock cells have no "window" key, so a reader must not expect one. With singleTileTexts
        // the tile carries the layout's code in place of its own window number.
        if (c.member == preview::Member::Tile)
            cell.insert(QStringLiteral("window"), a.singleTileTexts ? code : c.window);
        cells.append(cell);
    }
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("grey"), a.grey},
                       {QStringLiteral("tileFrame"), a.tileFrame},
                       {QStringLiteral("numberFrame"), a.numberFrame},
                       {QStringLiteral("rows"), bottom - top},
                       {QStringLiteral("columns"), right - left},
                       {QStringLiteral("cells"), cells}};
}

// CSS takes the channels as 0-255 but alpha as 0-1, hence alphaF(): an alpha of 128 is written as
// 0.502 and an opaque colour as 1. QString::number() ignores the locale, so the decimal sign stays
// a point.
QString cssColour(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'g', 3));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lvlayoutsjson OUT.json\n");
        return 2;
    }
    // Everything is gathered in memory before the output is opened, so a missing arrangement
    // leaves an earlier file untouched.
    QJsonArray families;
    QJsonArray layouts;
    // A family lists just its codes. The layouts go into one flat array, where each object carries
    // its code to be found by.
    for (const lv::LayoutFamily &f : lv::layoutFamilies) {
        QJsonArray codes;
        // lastCode belongs to the range. A gap in the arrangements ends the run with status 1, so
        // the build step fails instead of writing an incomplete table.
        for (int code = f.firstCode; code <= f.lastCode; ++code) {
            const preview::Arrangement *a = preview::arrangementFor(code);
            if (!a) {
                std::fprintf(stderr, "lvlayoutsjson: layout %d has no arrangement\n", code);
                return 1;
            }
            codes.append(code);
            layouts.append(layoutObject(code, *a));
        }
        families.append(
            QJsonObject{{QStringLiteral("windows"), f.windows}, {QStringLiteral("codes"), codes}});
    }
    QJsonArray colours;
    // Name and CSS value are paired by index alone, so colorNames and colorFromIndex() must keep
    // the same order.
    for (int i = 0; i < int(lv::colorNames.size()); ++i)
        colours.append(
            QJsonObject{{QStringLiteral("name"), QLatin1String(lv::colorNames[size_t(i)])},
                        {QStringLiteral("css"), cssColour(colorFromIndex(i))}});

    const QJsonObject root{{QStringLiteral("families"), families},
                           {QStringLiteral("layouts"), layouts},
                           {QStringLiteral("colours"), colours}};
    QFile out(QString::fromLocal8Bit(argv[1]));
    // The write is tried only once the file is open; either failure ends with the same message and
    // status 1.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(QJsonDocument(root).toJson(QJsonDocument::Compact)) < 0) {
        std::fprintf(stderr, "lvlayoutsjson: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
