#pragma once
// The preview's arrangement as data: which widgets each of the fourteen tile
// sets holds and where they sit in the preview grid, the layout families with
// their mode codes, and what each layout mode code does to its set (visible
// set, background, frames, fixed sizes, margins). One routine of the panel
// walks these tables; nothing here knows about widgets.

#include <QSize>
#include <QString>
#include <QVector>

namespace preview
{

constexpr int TileSetCount = 14; // sets A … N
constexpr int TileCount = 121;
constexpr int ClockCount = 10;

enum class Member {
    Tile,
    AnalogueClock, // MyTimeWidget
    DateClock,     // MyTimeDate
    WideDateClock, // MyHTimeDate
};

// One member of a tile set and its grid cell. Tiles carry their window number.
struct Cell {
    Member member;
    int window; // 1 … 16 for a tile, 0 for a clock
    int row;
    int column;
    int rowSpan = 1;
    int columnSpan = 1;
};

// The members of set 0 (A) … 13 (N), in creation order.
const QVector<Cell> &tileSetCells(int set);

// A length derived from the preview's size: factor · trunc(base / divisor),
// the division done in floating point. A divisor of 0 means "not fixed".
struct Length {
    enum Base { Width, Height };
    Base base = Width;
    double divisor = 0;
    int factor = 1;

    bool isFixed() const { return divisor > 0; }
    int of(const QSize &area) const;
};

// Width and height; either may be left unfixed.
struct SizeRule {
    Length width;
    Length height;
};

// What one layout mode code (or a run of codes) does to the preview.
struct Arrangement {
    int firstCode;
    int lastCode;
    int family;           // window count of the family: 1, 4, 6, 8, 9, 10, 11, 12, 16
    int set;              // 0 = A … 13 = N
    bool showClocks;      // the set's clocks are shown with its tiles
    bool grey;            // grey background, otherwise dark
    bool tileFrame;       // frame round each tile
    bool numberFrame;     // frame round each window number
    int bigTiles;         // tiles 1 … bigTiles take `big`, the others `tile`
    SizeRule big;         //
    SizeRule tile;        //
    Member sizedClock;    // the one clock kind given `clock` (Tile: none)
    SizeRule clock;       //
    int sideMargin;       // left and right contents margin of the grid
    bool zeroRowSpacing;  // sets the grid's vertical spacing to 0
    bool singleTileTexts; // number and UMD text follow the code (1-window modes)
};

// The arrangement of a layout mode code, or nullptr for a code outside the 36.
const Arrangement *arrangementFor(int code);

// A layout family: its index in the family selector, window count, and the
// run of codes carried by its buttons btn_win<windows>_1 … _n.
struct Family {
    int windows;
    int firstCode;
    int lastCode;
};
const QVector<Family> &families();
const Family *familyOf(int code);
// Object name of a mode code's button ("btn_win9_3" for 92); empty outside the 36.
QString modeButtonName(int code);

// Every mode code, in button order (1 … 16, 40 … 161).
const QVector<int> &modeCodes();

} // namespace preview
