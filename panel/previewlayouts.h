#pragma once
// The preview's arrangement as data: which widgets each of the fourteen tile
// sets holds and where they sit in the preview grid, and what each layout
// mode code does to its set (visible
// set, background, frames, fixed sizes, margins). One routine of the panel
// walks these tables; nothing here knows about widgets.

#include "protocol/tables.h"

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
    int firstCode = 0;
    int lastCode = 0;
    int set = 0;                      // 0 = A … 13 = N
    bool showClocks = false;          // the set's clocks are shown with its tiles
    bool grey = false;                // grey background, otherwise dark
    bool tileFrame = false;           // frame round each tile
    bool numberFrame = false;         // frame round each window number
    int bigTiles = 0;                 // tiles 1 … bigTiles take `big`, the others `tile`
    SizeRule big;                     //
    SizeRule tile;                    //
    Member sizedClock = Member::Tile; // the one clock kind given `clock` (Tile: none)
    SizeRule clock;                   //
    int sideMargin = 0;               // left and right contents margin of the grid
    bool zeroRowSpacing = false;      // sets the grid's vertical spacing to 0
    bool singleTileTexts = false;     // number and UMD text follow the code (1-window modes)
};

// The arrangement of a layout mode code, or nullptr for a code outside the 36.
const Arrangement *arrangementFor(int code);

// A mode code's layout family (window count and run of codes, carried by the
// buttons btn_win<windows>_1 … _n), or nullptr outside the 36 codes.
using Family = lv::LayoutFamily;
const Family *familyOf(int code);
// Object name of a mode code's button ("btn_win9_3" for 92); empty outside the 36.
QString modeButtonName(int code);

} // namespace preview
