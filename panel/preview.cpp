// The preview of the device's screen layout: the tile sets, their
// arrangement per layout mode, and the routing of attributes to the tiles.

#include "panel/lvx_widget.h"

#include "device/deviceconnection.h"
#include "panel/previewlayouts.h"
#include "protocol/colorkinds.h"
#include "ui_lvx_widget.h"
#include "widgets/modegroupbox.h"
#include "widgets/myhtimedate.h"
#include "widgets/mytimedate.h"
#include "widgets/mytimewidget.h"
#include "widgets/styles.h"

#include <QButtonGroup>
#include <QPushButton>

namespace
{

// The tiles' border setting, which restyles the tile and number frames.
constexpr int BorderAttribute = 0x3F;

QWidget *createClock(preview::Member member, QWidget *parent)
{
    switch (member) {
    case preview::Member::AnalogueClock:
        return new MyTimeWidget(parent);
    case preview::Member::DateClock:
        return new MyTimeDate(parent);
    case preview::Member::WideDateClock:
        return new MyHTimeDate(parent);
    case preview::Member::Tile:
        break;
    }
    return nullptr;
}

void applySize(QWidget *widget, const preview::SizeRule &rule, const QSize &area)
{
    if (rule.width.isFixed() && rule.height.isFixed())
        widget->setFixedSize(rule.width.of(area), rule.height.of(area));
    else if (rule.width.isFixed())
        widget->setFixedWidth(rule.width.of(area));
    else if (rule.height.isFixed())
        widget->setFixedHeight(rule.height.of(area));
}

} // namespace

void LVX_Widget::buildPreview()
{
    resetModeButtons();
    modeButtons = new QButtonGroup(this);
    for (int code : lv::layoutModeCodes)
        modeButtons->addButton(findChild<QPushButton *>(preview::modeButtonName(code)), code);
    connect(modeButtons, &QButtonGroup::idClicked, this, &LVX_Widget::btnGrpWinAllMode_clicked);
    setModeButtonTips();

    ui->g_sdi->hide();
    // The tile sets are built when the first layout is shown, not with the
    // window: they are most of its widgets, and nothing shows them before a
    // device is read.
    tileSetFrames.fill(-1);
    for (int window = 1; window <= 16; ++window)
        setTileAttribute(0, window, 0, QStringLiteral("%1").arg(window));
}

void LVX_Widget::ensureTileSets()
{
    // All sets at once, in order: the preview's grid shares its spare room
    // out by every member it holds, hidden ones included, so a set built
    // alone would sit a pixel or two off.
    if (!tileSets[0].isEmpty())
        return;
    for (int set = 0; set < preview::TileSetCount; ++set)
        buildTileSet(set);
}

void LVX_Widget::buildTileSet(int set)
{
    QVector<ModeGroupBox *> &tiles = tileSets[std::size_t(set)];
    const QVector<preview::Cell> &cells = preview::tileSetCells(set);
    tiles.fill(nullptr, std::count_if(cells.begin(), cells.end(), [](const preview::Cell &c) {
                   return c.member == preview::Member::Tile;
               }));
    for (const preview::Cell &cell : cells) {
        QWidget *widget = nullptr;
        if (cell.member == preview::Member::Tile) {
            // Made inside the preview, so the tile takes the window's style
            // as it is built instead of being restyled when placed.
            auto *tile = new ModeGroupBox(ui->groupBox_mode);
            tiles[cell.window - 1] = tile;
            widget = tile;
            widget->setProperty("window", cell.window);
        } else {
            widget = createClock(cell.member, ui->groupBox_mode);
            tileSetClocks[std::size_t(set)].append(widget);
        }
        // The tiles' object name carries their style sheets, so the set is a property.
        widget->setProperty("tileSet", QString(QLatin1Char(char('A' + set))));
        widget->hide();
        ui->gridLayout_mode->addWidget(widget, cell.row, cell.column, cell.rowSpan,
                                       cell.columnSpan);
    }
    // The set takes what every set shows when it is first shown.
    tileSetStale[std::size_t(set)] = true;
}

void LVX_Widget::refreshTileSet(std::size_t set)
{
    if (!tileSetStale[set])
        return;
    tileSetStale[set] = false;
    const QVector<ModeGroupBox *> &tiles = tileSets[set];
    for (auto it = tileAttributes.cbegin(); it != tileAttributes.cend(); ++it) {
        const int window = it.key() % 16 + 1;
        if (window <= tiles.size())
            tiles[window - 1]->applySetting(quint8(it.key() / 16), it->value, it->text);
    }
}

void LVX_Widget::hideAllTiles()
{
    hideTilesExcept(-1, false);
}

void LVX_Widget::hideTilesExcept(int keepSet, bool keepClocks)
{
    for (std::size_t set = 0; set < tileSets.size(); ++set) {
        const bool keep = int(set) == keepSet;
        if (!keep) {
            for (ModeGroupBox *tile : tileSets[set])
                tile->hide();
        }
        if (!keep || !keepClocks) {
            for (QWidget *clock : tileSetClocks[set])
                clock->hide();
        }
    }
}

void LVX_Widget::setTileAttribute(int code, int window, int value, const QString &text)
{
    if (window == 0) {
        for (int each = 1; each <= 16; ++each)
            setTileAttribute(code, each, value, text);
        return;
    }
    if (window < 1 || window > 16 || code < 0 || code > 0xFF)
        return;
    if (code == BorderAttribute)
        tileSetFrames.fill(-1); // the border setting restyles the same frames
    tileAttributes.insert(code * 16 + window - 1, TileAttribute{value, text});
    // Every set holds its windows 1 … n in order, so a set has the window
    // when it is long enough. Only a shown set is restyled now.
    for (std::size_t set = 0; set < tileSets.size(); ++set) {
        const QVector<ModeGroupBox *> &tiles = tileSets[set];
        if (window > tiles.size())
            continue;
        if (tiles[window - 1]->isHidden())
            tileSetStale[set] = true;
        else
            tiles[window - 1]->applySetting(quint8(code), value, text);
    }
}

void LVX_Widget::arrangePreview(int family, int code)
{
    const preview::Arrangement *arrangement = preview::arrangementFor(code);
    if (!arrangement || preview::familyOf(code)->windows != family)
        return;
    ensureTileSets();
    const std::size_t set = std::size_t(arrangement->set);
    const QVector<ModeGroupBox *> &tiles = tileSets[set];
    const QVector<preview::Cell> &cells = preview::tileSetCells(arrangement->set);

    refreshTileSet(set);
    for (ModeGroupBox *tile : tiles)
        tile->show();
    if (arrangement->showClocks) {
        for (QWidget *clock : tileSetClocks[set])
            clock->show();
    }
    const int side = arrangement->sideMargin;
    ui->gridLayout_mode->setContentsMargins(side, 0, side, 0);
    if (arrangement->zeroRowSpacing)
        ui->gridLayout_mode->setVerticalSpacing(0);

    // Both backgrounds are in the window's sheet, chosen by this property.
    lvstyle::setStyleState(ui->groupBox_mode, "grey", arrangement->grey);

    const QRect geometry = ui->groupBox_mode->geometry();
    const QSize area(geometry.right() - geometry.left() + 1,
                     geometry.bottom() - geometry.top() + 1);
    const int frames = int(arrangement->tileFrame) | int(arrangement->numberFrame) << 1;
    const bool restyle = tileSetFrames[set] != frames;
    tileSetFrames[set] = frames;
    for (int k = 0; k < tiles.size(); ++k) {
        ModeGroupBox *tile = tiles[k];
        applySize(tile, k < arrangement->bigTiles ? arrangement->big : arrangement->tile, area);
        if (restyle) {
            tile->setSelectedFrame(arrangement->tileFrame);
            tile->setNumberFrame(arrangement->numberFrame);
        }
    }
    if (arrangement->sizedClock != preview::Member::Tile) {
        int clockIndex = 0;
        for (const preview::Cell &cell : cells) {
            if (cell.member == preview::Member::Tile)
                continue;
            if (cell.member == arrangement->sizedClock)
                applySize(tileSetClocks[set][clockIndex], arrangement->clock, area);
            ++clockIndex;
        }
    }
    if (arrangement->singleTileTexts) {
        tiles[0]->setNumberText(QStringLiteral("%1").arg(code));
        tiles[0]->setUmdText(QStringLiteral("SDI %1").arg(code, 2, 10, QLatin1Char('0')));
    }
    restoreTileColours(tiles);
}

void LVX_Widget::restoreTileColours(const QVector<ModeGroupBox *> &tiles)
{
    // Showing a set for the first time, or restyling its frames, polishes
    // the tiles again, and the polish resets the labels' colours: the
    // device's colours, as its connection knows them, are put back. A tile
    // that kept them is not touched.
    const std::optional<StatusPayload> &known = connection->known();
    if (!known)
        return;
    for (int k = 0; k < tiles.size() && k < int(known->windows.size()); ++k) {
        tiles[k]->ensurePolished();
        const WindowStatus &window = known->windows[std::size_t(k)];
        for (const lv::ColorKind &kind : lv::colorKinds)
            tiles[k]->applySetting(quint8(kind.code), window.*kind.field, QString());
    }
}

void LVX_Widget::btnGrpWin1Mode_clicked(uint8_t idx)
{
    arrangePreview(1, idx);
}
void LVX_Widget::btnGrpWin4Mode_clicked(uint8_t idx)
{
    arrangePreview(4, idx);
}
void LVX_Widget::btnGrpWin6Mode_clicked(uint8_t idx)
{
    arrangePreview(6, idx);
}
void LVX_Widget::btnGrpWin8Mode_clicked(uint8_t idx)
{
    arrangePreview(8, idx);
}
void LVX_Widget::btnGrpWin9Mode_clicked(uint8_t idx)
{
    arrangePreview(9, idx);
}
void LVX_Widget::btnGrpWin10Mode_clicked(uint8_t idx)
{
    arrangePreview(10, idx);
}
void LVX_Widget::btnGrpWin11Mode_clicked(uint8_t idx)
{
    arrangePreview(11, idx);
}
void LVX_Widget::btnGrpWin12Mode_clicked(uint8_t idx)
{
    arrangePreview(12, idx);
}
void LVX_Widget::btnGrpWin16Mode_clicked(uint8_t idx)
{
    arrangePreview(16, idx);
}
