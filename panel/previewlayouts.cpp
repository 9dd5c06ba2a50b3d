#include "panel/previewlayouts.h"

#include <array>

namespace preview
{

namespace
{

constexpr Member T = Member::Tile;
constexpr Member Analogue = Member::AnalogueClock;
constexpr Member Date = Member::DateClock;
constexpr Member WideDate = Member::WideDateClock;

// Tiles `first` … `last` in one grid row from `column` on.
QVector<Cell> row(int first, int last, int gridRow, int column = 0)
{
    QVector<Cell> cells;
    for (int window = first; window <= last; ++window)
        cells.append({T, window, gridRow, column++});
    return cells;
}

QVector<Cell> rows(int windows, int columns)
{
    QVector<Cell> cells;
    for (int window = 1; window <= windows; ++window)
        cells.append({T, window, (window - 1) / columns, (window - 1) % columns});
    return cells;
}

std::array<QVector<Cell>, TileSetCount> buildSets()
{
    std::array<QVector<Cell>, TileSetCount> sets;
    // A: the single tile, in the grid's row below the form's placeholder.
    sets[0] = {{T, 1, 1, 0}};
    sets[1] = {{T, 1, 0, 0}, {T, 2, 0, 3}, {T, 3, 2, 0}, {T, 4, 2, 3}, {Analogue, 0, 1, 2}};
    sets[2] = {{T, 1, 0, 0, 2, 2}, {T, 2, 0, 2}, {T, 3, 1, 2},
               {T, 4, 2, 0},       {T, 5, 2, 1}, {T, 6, 2, 2}};
    sets[3] = row(1, 4, 1) + row(5, 8, 2);
    sets[4] =
        QVector<Cell>{{T, 1, 0, 0}, {Date, 0, 0, 1}, {T, 2, 0, 2}} + row(3, 5, 1) + row(6, 8, 2);
    sets[5] =
        row(1, 3, 0) + QVector<Cell>{{T, 4, 1, 0}, {Date, 0, 1, 1}, {T, 5, 1, 2}} + row(6, 8, 2);
    sets[6] = rows(9, 3);
    sets[7] = row(2, 5, 0) +
              QVector<Cell>{{Analogue, 0, 1, 0}, {T, 1, 1, 1, 1, 2}, {Date, 0, 1, 3}} +
              row(6, 9, 2);
    sets[8] = QVector<Cell>{{T, 1, 0, 0, 1, 2}, {Analogue, 0, 0, 2}, {Date, 0, 0, 3}} +
              row(2, 5, 1) + row(6, 9, 2);
    sets[9] = QVector<Cell>{{T, 1, 0, 0, 1, 2}, {T, 2, 0, 2, 1, 2}} + row(3, 6, 1) + row(7, 10, 2);
    sets[10] = {{T, 1, 0, 0, 2, 2}, {T, 2, 2, 0, 2, 2}, {T, 3, 0, 2}, {T, 4, 0, 3}, {T, 5, 1, 2},
                {T, 6, 1, 3},       {T, 7, 2, 2},       {T, 8, 2, 3}, {T, 9, 3, 2}, {T, 10, 3, 3}};
    sets[11] = {{T, 1, 1, 1, 2, 2}, {T, 2, 0, 1},  {T, 3, 0, 2},  {T, 4, 0, 0},
                {T, 5, 1, 0},       {T, 6, 2, 0},  {T, 7, 3, 0},  {T, 8, 0, 3},
                {T, 9, 1, 3},       {T, 10, 2, 3}, {T, 11, 3, 3}, {WideDate, 0, 3, 1, 1, 2}};
    // M: cells (1, 1) and (1, 2) stay empty.
    sets[12] = {{T, 5, 0, 0},  {Analogue, 0, 0, 1}, {Date, 0, 0, 2}, {T, 9, 0, 3}, {T, 6, 1, 0},
                {T, 10, 1, 3}, {T, 7, 2, 0},        {T, 1, 2, 1},    {T, 2, 2, 2}, {T, 11, 2, 3},
                {T, 8, 3, 0},  {T, 3, 3, 1},        {T, 4, 3, 2},    {T, 12, 3, 3}};
    sets[13] = rows(16, 4);
    return sets;
}

constexpr Length::Base W = Length::Width;
constexpr Length::Base H = Length::Height;

// base / divisor, times factor.
constexpr Length part(Length::Base base, double divisor, int factor = 1)
{
    return Length{base, divisor, factor};
}
constexpr SizeRule NotFixed{};
constexpr SizeRule Whole{part(W, 1), part(H, 1)};
constexpr SizeRule Half{part(W, 2), part(H, 2)};
constexpr SizeRule Third{part(W, 3), part(H, 3)};
constexpr SizeRule TwoThirds{part(W, 3, 2), part(H, 3, 2)};
constexpr SizeRule Quarter{part(W, 4), part(H, 4)};
constexpr SizeRule HalfByHalf{part(W, 4, 2), part(H, 4, 2)};
constexpr SizeRule QuarterByThird{part(W, 4), part(H, 3)};
constexpr SizeRule HalfByThird{part(W, 4, 2), part(H, 3)};

//   codes      family set  clocks grey  tileFr numFr  big  big size    tile size
//   sized clock, its size, side margin, zero row spacing, 1-window texts
const Arrangement Arrangements[] = {
    {1, 16, 1, 0, false, false, true, false, 0, NotFixed, Whole, T, NotFixed, 0, true, true},
    {40, 40, 4, 1, false, false, true, false, 0, NotFixed, Half, T, NotFixed, 0, true, false},
    {41, 41, 4, 1, false, true, false, true, 0, NotFixed, Half, T, NotFixed, 0, true, false},
    {42,
     42,
     4,
     1,
     true,
     true,
     false,
     true,
     0,
     NotFixed,
     {part(W, 2.5), part(H, 3)},
     Analogue,
     {part(W, 6), part(W, 6)},
     0,
     false,
     false},
    {60, 60, 6, 2, false, false, true, false, 1, TwoThirds, Third, T, NotFixed, 0, true, false},
    {61, 61, 6, 2, false, true, false, true, 1, TwoThirds, Third, T, NotFixed, 0, true, false},
    {80, 80, 8, 3, false, true, true, false, 0, NotFixed, Quarter, T, NotFixed, 0, true, false},
    {81, 81, 8, 3, false, true, false, true, 0, NotFixed, Quarter, T, NotFixed, 0, true, false},
    {82,
     82,
     8,
     4,
     true,
     true,
     false,
     true,
     0,
     NotFixed,
     NotFixed,
     Date,
     {part(W, 4), {}},
     0,
     true,
     false},
    {83,
     83,
     8,
     5,
     true,
     true,
     false,
     true,
     0,
     NotFixed,
     NotFixed,
     Date,
     {part(W, 4), {}},
     0,
     true,
     false},
    {90,
     90,
     9,
     6,
     false,
     false,
     true,
     false,
     0,
     NotFixed,
     {part(W, 3.5), part(H, 3)},
     T,
     NotFixed,
     75,
     true,
     false},
    {91,
     91,
     9,
     6,
     false,
     true,
     false,
     true,
     0,
     NotFixed,
     {part(W, 3.5), part(H, 3)},
     T,
     NotFixed,
     75,
     true,
     false},
    {92, 92, 9, 7, true, true, false, true, 1, HalfByThird, QuarterByThird, Analogue,
     QuarterByThird, 0, true, false},
    {93, 93, 9, 8, true, true, false, true, 1, HalfByThird, QuarterByThird, Analogue,
     QuarterByThird, 0, true, false},
    {100, 100, 10, 9, false, false, true, false, 2, HalfByHalf, Quarter, T, NotFixed, 0, true,
     false},
    {101, 101, 10, 9, false, true, false, true, 2, HalfByHalf, Quarter, T, NotFixed, 0, true,
     false},
    {102, 102, 10, 10, false, true, false, true, 2, HalfByHalf, Quarter, T, NotFixed, 0, true,
     false},
    {111,
     111,
     11,
     11,
     true,
     true,
     false,
     true,
     1,
     HalfByHalf,
     Quarter,
     WideDate,
     {part(W, 4, 2), part(H, 4)},
     0,
     true,
     false},
    {121, 121, 12, 12, true, true, false, true, 0, NotFixed, NotFixed, T, NotFixed, 0, true, false},
    {160, 160, 16, 13, false, false, true, false, 0, NotFixed, NotFixed, T, NotFixed, 0, true,
     false},
    {161, 161, 16, 13, false, true, false, true, 0, NotFixed, NotFixed, T, NotFixed, 0, true,
     false},
};

} // namespace

int Length::of(const QSize &area) const
{
    const int total = base == Width ? area.width() : area.height();
    return factor * int(total / divisor);
}

const QVector<Cell> &tileSetCells(int set)
{
    static const std::array<QVector<Cell>, TileSetCount> sets = buildSets();
    return sets.at(std::size_t(set));
}

const Arrangement *arrangementFor(int code)
{
    for (const Arrangement &arrangement : Arrangements) {
        if (code >= arrangement.firstCode && code <= arrangement.lastCode)
            return &arrangement;
    }
    return nullptr;
}

const QVector<Family> &families()
{
    static const QVector<Family> list = {{1, 1, 16},     {4, 40, 42},    {6, 60, 61},
                                         {8, 80, 83},    {9, 90, 93},    {10, 100, 102},
                                         {11, 111, 111}, {12, 121, 121}, {16, 160, 161}};
    return list;
}

const Family *familyOf(int code)
{
    for (const Family &family : families()) {
        if (code >= family.firstCode && code <= family.lastCode)
            return &family;
    }
    return nullptr;
}

QString modeButtonName(int code)
{
    const Family *family = familyOf(code);
    if (!family)
        return QString();
    return QStringLiteral("btn_win%1_%2").arg(family->windows).arg(code - family->firstCode + 1);
}

const QVector<int> &modeCodes()
{
    static const QVector<int> codes = [] {
        QVector<int> list;
        for (const Family &family : families()) {
            for (int code = family.firstCode; code <= family.lastCode; ++code)
                list.append(code);
        }
        return list;
    }();
    return codes;
}

} // namespace preview
