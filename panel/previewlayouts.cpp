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
constexpr SizeRule HalfByQuarter{part(W, 4, 2), part(H, 4)};
constexpr SizeRule TwoFifthsByThird{part(W, 2.5), part(H, 3)};
constexpr SizeRule TwoSeventhsByThird{part(W, 3.5), part(H, 3)};
constexpr SizeRule SixthSquare{part(W, 6), part(W, 6)}; // both sides from the width
constexpr SizeRule QuarterWidth{part(W, 4), {}};        // width only

// One row of the arrangement table, written by name: a mode code (or a run of
// codes) and its tile set, then only what differs from a plain row.
struct Row {
    Arrangement a{};

    constexpr Row(int firstCode, int lastCode, char set)
    {
        a.firstCode = firstCode;
        a.lastCode = lastCode;
        a.set = set - 'A';
        a.sizedClock = T;
        a.zeroRowSpacing = true;
    }
    constexpr Row(int code, char set) : Row(code, code, set) {}
    constexpr operator Arrangement() const { return a; }

    // Dark background, a frame round each tile.
    constexpr Row darkFramedTiles() const { return with(&Arrangement::tileFrame); }
    // Grey background, a frame round each window number.
    constexpr Row greyFramedNumbers() const
    {
        return with(&Arrangement::grey).with(&Arrangement::numberFrame);
    }
    constexpr Row grey() const { return with(&Arrangement::grey); }
    constexpr Row tileFrames() const { return with(&Arrangement::tileFrame); }
    constexpr Row clocks() const { return with(&Arrangement::showClocks); }
    constexpr Row singleTileTexts() const { return with(&Arrangement::singleTileTexts); }
    constexpr Row keepRowSpacing() const
    {
        Row r = *this;
        r.a.zeroRowSpacing = false;
        return r;
    }
    constexpr Row tiles(SizeRule size) const
    {
        Row r = *this;
        r.a.tile = size;
        return r;
    }
    // Tiles 1 … count take `size`.
    constexpr Row bigTiles(int count, SizeRule size) const
    {
        Row r = *this;
        r.a.bigTiles = count;
        r.a.big = size;
        return r;
    }
    constexpr Row clock(Member kind, SizeRule size) const
    {
        Row r = *this;
        r.a.sizedClock = kind;
        r.a.clock = size;
        return r;
    }
    constexpr Row sideMargin(int pixels) const
    {
        Row r = *this;
        r.a.sideMargin = pixels;
        return r;
    }

private:
    constexpr Row with(bool Arrangement::*flag) const
    {
        Row r = *this;
        r.a.*flag = true;
        return r;
    }
};

// The two 9-window modes with clocks: one big tile, the analogue clock sized
// like the small tiles.
constexpr Row nineWithClocks(int code, char set)
{
    return Row(code, set)
        .greyFramedNumbers()
        .clocks()
        .bigTiles(1, HalfByThird)
        .tiles(QuarterByThird)
        .clock(Analogue, QuarterByThird);
}

const Arrangement Arrangements[] = {
    Row(1, 16, 'A').darkFramedTiles().tiles(Whole).singleTileTexts(),
    Row(40, 'B').darkFramedTiles().tiles(Half),
    Row(41, 'B').greyFramedNumbers().tiles(Half),
    Row(42, 'B')
        .greyFramedNumbers()
        .clocks()
        .tiles(TwoFifthsByThird)
        .clock(Analogue, SixthSquare)
        .keepRowSpacing(),
    Row(60, 'C').darkFramedTiles().bigTiles(1, TwoThirds).tiles(Third),
    Row(61, 'C').greyFramedNumbers().bigTiles(1, TwoThirds).tiles(Third),
    Row(80, 'D').grey().tileFrames().tiles(Quarter),
    Row(81, 'D').greyFramedNumbers().tiles(Quarter),
    Row(82, 'E').greyFramedNumbers().clocks().clock(Date, QuarterWidth),
    Row(83, 'F').greyFramedNumbers().clocks().clock(Date, QuarterWidth),
    Row(90, 'G').darkFramedTiles().tiles(TwoSeventhsByThird).sideMargin(75),
    Row(91, 'G').greyFramedNumbers().tiles(TwoSeventhsByThird).sideMargin(75),
    nineWithClocks(92, 'H'),
    nineWithClocks(93, 'I'),
    Row(100, 'J').darkFramedTiles().bigTiles(2, HalfByHalf).tiles(Quarter),
    Row(101, 'J').greyFramedNumbers().bigTiles(2, HalfByHalf).tiles(Quarter),
    Row(102, 'K').greyFramedNumbers().bigTiles(2, HalfByHalf).tiles(Quarter),
    Row(111, 'L')
        .greyFramedNumbers()
        .clocks()
        .bigTiles(1, HalfByHalf)
        .tiles(Quarter)
        .clock(WideDate, HalfByQuarter),
    Row(121, 'M').greyFramedNumbers().clocks(),
    Row(160, 'N').darkFramedTiles(),
    Row(161, 'N').greyFramedNumbers(),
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

const Family *familyOf(int code)
{
    const int index = lv::layoutFamily(code);
    return index < 0 ? nullptr : &lv::layoutFamilies[size_t(index)];
}

QString modeButtonName(int code)
{
    const Family *family = familyOf(code);
    if (!family)
        return QString();
    return QStringLiteral("btn_win%1_%2").arg(family->windows).arg(code - family->firstCode + 1);
}

} // namespace preview
