// The preview: the tile sets built once, the arrangement of every layout mode
// code at a fixed preview size, codes outside the 36, re-arranging on resize,
// and the routing of attributes to the tiles of every set.

#include "panel/lvx_widget.h"
#include "protocol/tables.h"
#include "resources/resources.h"
#include "support/fakedevice.h"
#include "widgets/modegroupbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTest>
#include <memory>

namespace
{

const QSize NotFixed(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

// Every preview member (tile or clock), found through the set it belongs to.
QList<QWidget *> previewMembers(const LVX_Widget &w)
{
    QList<QWidget *> out;
    const auto *preview = w.findChild<QGroupBox *>(QStringLiteral("groupBox_mode"));
    for (QWidget *widget :
         preview->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->property("tileSet").isValid())
            out << widget;
    }
    return out;
}

QList<ModeGroupBox *> tilesOf(const LVX_Widget &w, const QString &set)
{
    QList<ModeGroupBox *> out;
    for (QWidget *widget : previewMembers(w)) {
        auto *tile = qobject_cast<ModeGroupBox *>(widget);
        if (tile && widget->property("tileSet").toString() == set)
            out << tile;
    }
    std::sort(out.begin(), out.end(), [](const QWidget *a, const QWidget *b) {
        return a->property("window").toInt() < b->property("window").toInt();
    });
    return out;
}

QWidget *clockOf(const LVX_Widget &w, const QString &set, const char *className)
{
    for (QWidget *widget : previewMembers(w)) {
        if (widget->property("tileSet").toString() == set && widget->inherits(className))
            return widget;
    }
    return nullptr;
}

QString labelText(const ModeGroupBox *tile, const char *name)
{
    return tile->findChild<QLabel *>(QLatin1String(name))->text();
}

QStringList litButtons(const LVX_Widget &w)
{
    QStringList out;
    for (QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
        if (button->objectName().startsWith(QLatin1String("btn_win")) &&
            button->styleSheet().contains(QLatin1String("_on.bmp")))
            out << button->objectName();
    }
    return out;
}

// The fixed size of a widget, or NotFixed; a widget fixed in width only gives
// (width, QWIDGETSIZE_MAX).
QSize fixedSize(const QWidget *widget)
{
    const QSize min = widget->minimumSize();
    const QSize max = widget->maximumSize();
    return QSize(min.width() == max.width() ? max.width() : QWIDGETSIZE_MAX,
                 min.height() == max.height() ? max.height() : QWIDGETSIZE_MAX);
}

// A panel that sends to a fake device, with the preview at 900 × 600 (the
// window is not shown, so no layout changes that size).
struct Panel {
    FakeDevice device;
    LVX_Widget w{nullptr, device.endpoints()};
    QGroupBox *preview = w.findChild<QGroupBox *>(QStringLiteral("groupBox_mode"));

    Panel() { preview->setGeometry(0, 0, 900, 600); }
};

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

    // One panel for the table-driven cases: building one takes most of a second.
    std::unique_ptr<Panel> shared;

private slots:
    void initTestCase()
    {
        lvInitResources();
        shared = std::make_unique<Panel>();
        shared->w.showLayoutMode(160); // builds the tile sets
    }
    void cleanupTestCase() { shared.reset(); }

    // After construction no tile exists and no button is lit; the first
    // layout shown builds every set inside the preview: 121 tiles and 10
    // clocks, all hidden but the layout's, whose tiles are numbered with
    // their windows (a hidden set is brought up to date when it is shown).
    // Switching through the modes then creates and deletes nothing.
    void builtOnFirstUse()
    {
        Panel p;
        QVERIFY(previewMembers(p.w).isEmpty());
        QVERIFY(p.w.findChild<QWidget *>(QStringLiteral("g_sdi"))->isHidden());
        QVERIFY(litButtons(p.w).isEmpty());
        for (QAbstractButton *button : p.w.findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(QLatin1String("btn_win")))
                QVERIFY(button->styleSheet().endsWith(QLatin1String("_off.bmp)}")));
        }

        p.w.showLayoutMode(160); // set N
        const QList<QWidget *> members = previewMembers(p.w);
        int tiles = 0;
        for (QWidget *widget : members) {
            QCOMPARE(widget->parentWidget(), p.preview);
            QCOMPARE(widget->isHidden(), widget->property("tileSet").toString() != "N");
            if (auto *tile = qobject_cast<ModeGroupBox *>(widget)) {
                ++tiles;
                if (!tile->isHidden())
                    QCOMPARE(labelText(tile, "win_text_label"),
                             widget->property("window").toString());
            }
        }
        QCOMPARE(tiles, 121);
        QCOMPARE(members.size() - tiles, 10);

        const int children = p.w.findChildren<QObject *>().size();
        for (int code : {1, 40, 42, 60, 82, 83, 92, 93, 102, 111, 121, 161})
            p.w.showLayoutMode(code);
        QCOMPARE(p.w.findChildren<QObject *>().size(), children);
    }

    void arrangement_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("set");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("bigTiles");
        QTest::addColumn<QSize>("bigSize");
        QTest::addColumn<QSize>("tileSize");
        QTest::addColumn<QString>("clock");   // class of the clocks shown, "" for none
        QTest::addColumn<QSize>("clockSize"); // of the first clock shown
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("tileFrame");
        QTest::addColumn<bool>("numberFrame");
        QTest::addColumn<int>("sideMargin");
        QTest::addColumn<QString>("button");

        const QSize none = NotFixed;
        for (int k = 1; k <= 16; ++k) {
            QTest::addRow("%d", k)
                << k << "A" << 1 << 0 << none << QSize(900, 600) << "" << none << false << true
                << false << 0 << QStringLiteral("btn_win1_%1").arg(k);
        }
        const QSize half(450, 300), quarter(225, 150);
        QTest::newRow("40") << 40 << "B" << 4 << 0 << none << half << "" << none << false << true
                            << false << 0 << "btn_win4_1";
        QTest::newRow("41") << 41 << "B" << 4 << 0 << none << half << "" << none << true << false
                            << true << 0 << "btn_win4_2";
        QTest::newRow("42") << 42 << "B" << 4 << 0 << none << QSize(360, 200) << "MyTimeWidget"
                            << QSize(150, 150) << true << false << true << 0 << "btn_win4_3";
        QTest::newRow("60") << 60 << "C" << 6 << 1 << QSize(600, 400) << QSize(300, 200) << ""
                            << none << false << true << false << 0 << "btn_win6_1";
        QTest::newRow("61") << 61 << "C" << 6 << 1 << QSize(600, 400) << QSize(300, 200) << ""
                            << none << true << false << true << 0 << "btn_win6_2";
        QTest::newRow("80") << 80 << "D" << 8 << 0 << none << quarter << "" << none << true << true
                            << false << 0 << "btn_win8_1";
        QTest::newRow("81") << 81 << "D" << 8 << 0 << none << quarter << "" << none << true << false
                            << true << 0 << "btn_win8_2";
        QTest::newRow("82") << 82 << "E" << 8 << 0 << none << none << "MyTimeDate"
                            << QSize(225, QWIDGETSIZE_MAX) << true << false << true << 0
                            << "btn_win8_3";
        QTest::newRow("83") << 83 << "F" << 8 << 0 << none << none << "MyTimeDate"
                            << QSize(225, QWIDGETSIZE_MAX) << true << false << true << 0
                            << "btn_win8_4";
        // 900 / 3.5 = 257.14…, truncated.
        QTest::newRow("90") << 90 << "G" << 9 << 0 << none << QSize(257, 200) << "" << none << false
                            << true << false << 75 << "btn_win9_1";
        QTest::newRow("91") << 91 << "G" << 9 << 0 << none << QSize(257, 200) << "" << none << true
                            << false << true << 75 << "btn_win9_2";
        QTest::newRow("92") << 92 << "H" << 9 << 1 << QSize(450, 200) << QSize(225, 200)
                            << "MyTimeWidget" << QSize(225, 200) << true << false << true << 0
                            << "btn_win9_3";
        QTest::newRow("93") << 93 << "I" << 9 << 1 << QSize(450, 200) << QSize(225, 200)
                            << "MyTimeWidget" << QSize(225, 200) << true << false << true << 0
                            << "btn_win9_4";
        QTest::newRow("100") << 100 << "J" << 10 << 2 << half << quarter << "" << none << false
                             << true << false << 0 << "btn_win10_1";
        QTest::newRow("101") << 101 << "J" << 10 << 2 << half << quarter << "" << none << true
                             << false << true << 0 << "btn_win10_2";
        QTest::newRow("102") << 102 << "K" << 10 << 2 << half << quarter << "" << none << true
                             << false << true << 0 << "btn_win10_3";
        QTest::newRow("111") << 111 << "L" << 11 << 1 << half << quarter << "MyHTimeDate"
                             << QSize(450, 150) << true << false << true << 0 << "btn_win11_1";
        QTest::newRow("121") << 121 << "M" << 12 << 0 << none << none << "MyTimeWidget" << none
                             << true << false << true << 0 << "btn_win12_1";
        QTest::newRow("160") << 160 << "N" << 16 << 0 << none << none << "" << none << false << true
                             << false << 0 << "btn_win16_1";
        QTest::newRow("161") << 161 << "N" << 16 << 0 << none << none << "" << none << true << false
                             << true << 0 << "btn_win16_2";
    }

    // One code at 900 × 600, shown after another mode so that nothing is
    // left over from the start state.
    void arrangement()
    {
        QFETCH(int, code);
        QFETCH(QString, set);
        QFETCH(int, tiles);
        QFETCH(int, bigTiles);
        QFETCH(QSize, bigSize);
        QFETCH(QSize, tileSize);
        QFETCH(QString, clock);
        QFETCH(QSize, clockSize);
        QFETCH(bool, grey);
        QFETCH(bool, tileFrame);
        QFETCH(bool, numberFrame);
        QFETCH(int, sideMargin);
        QFETCH(QString, button);

        Panel &p = *shared;
        // First a mode with the other background, frames and margins, to be undone.
        const bool sideMargins = code == 90 || code == 91;
        p.w.showLayoutMode(sideMargins ? (grey ? 160 : 42) : (grey ? 90 : 91));
        p.w.showLayoutMode(code);

        // Exactly the set's tiles, and its clocks where the mode has them, are shown.
        const QList<ModeGroupBox *> setTiles = tilesOf(p.w, set);
        QCOMPARE(setTiles.size(), tiles);
        for (QWidget *widget : previewMembers(p.w)) {
            const bool inSet = widget->property("tileSet").toString() == set;
            const bool isTile = qobject_cast<ModeGroupBox *>(widget) != nullptr;
            const bool shown = inSet && (isTile || !clock.isEmpty());
            QVERIFY2(widget->isHidden() != shown,
                     qPrintable(QStringLiteral("%1 of set %2")
                                    .arg(QLatin1String(widget->metaObject()->className()),
                                         widget->property("tileSet").toString())));
        }

        for (int k = 0; k < setTiles.size(); ++k) {
            const ModeGroupBox *tile = setTiles[k];
            QCOMPARE(tile->property("window").toInt(), k + 1);
            QCOMPARE(fixedSize(tile), k < bigTiles ? bigSize : tileSize);
            if (tileSize != NotFixed || k < bigTiles)
                QCOMPARE(tile->size(), fixedSize(tile));
            // The frames' look is checked in pictures (tst_golden); here the choice.
            QCOMPARE(tile->selectedFrame(), QLatin1String(tileFrame ? "white" : "none"));
            QCOMPARE(tile->numberFrame(), QLatin1String(numberFrame ? "white" : "none"));
        }
        if (!clock.isEmpty())
            QCOMPARE(fixedSize(clockOf(p.w, set, qPrintable(clock))), clockSize);

        // The background's colours are checked in pictures (tst_golden); here the choice.
        QCOMPARE(p.preview->property("grey").toBool(), grey);
        auto *grid = p.w.findChild<QGridLayout *>(QStringLiteral("gridLayout_mode"));
        QCOMPARE(grid->contentsMargins(), QMargins(sideMargin, 0, sideMargin, 0));
        QCOMPARE(grid->verticalSpacing(), 0);

        QCOMPARE(litButtons(p.w), QStringList{button});
        const QString family = button.section(QLatin1Char('_'), 1, 1).mid(3);
        const int k = button.section(QLatin1Char('_'), 2).toInt();
        QCOMPARE(
            p.w.findChild<QAbstractButton *>(button)->styleSheet(),
            QStringLiteral("QPushButton{border:0px;image:url(:/images/mode_btn/mode_%1_%2_on.bmp)}")
                .arg(family)
                .arg(k, 2, 10, QLatin1Char('0')));

        if (set == QLatin1String("A")) {
            QCOMPARE(labelText(setTiles[0], "win_text_label"), QString::number(code));
            QCOMPARE(labelText(setTiles[0], "label_umd_char"),
                     QStringLiteral("SDI %1").arg(code, 2, 10, QLatin1Char('0')));
        }
    }

    // Cells of the sets whose shape the mode names (window 1 large or wide).
    void gridCells()
    {
        Panel p;
        p.w.showLayoutMode(160); // builds the tile sets
        auto *grid = p.w.findChild<QGridLayout *>(QStringLiteral("gridLayout_mode"));
        auto cellOf = [grid](QWidget *widget) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
            return QRect(column, row, columns, rows);
        };
        QCOMPARE(cellOf(tilesOf(p.w, "A")[0]), QRect(0, 1, 1, 1));
        QCOMPARE(cellOf(tilesOf(p.w, "C")[0]), QRect(0, 0, 2, 2));
        QCOMPARE(cellOf(tilesOf(p.w, "H")[0]), QRect(1, 1, 2, 1)); // middle row, two wide
        QCOMPARE(cellOf(tilesOf(p.w, "K")[1]), QRect(0, 2, 2, 2));
        QCOMPARE(cellOf(tilesOf(p.w, "L")[0]), QRect(1, 1, 2, 2));
        QCOMPARE(cellOf(clockOf(p.w, "L", "MyHTimeDate")), QRect(1, 3, 2, 1));
        QCOMPARE(cellOf(tilesOf(p.w, "M")[0]), QRect(1, 2, 1, 1));
        QCOMPARE(cellOf(tilesOf(p.w, "M")[11]), QRect(3, 3, 1, 1));
        QCOMPARE(cellOf(tilesOf(p.w, "N")[15]), QRect(3, 3, 1, 1));
    }

    // Codes outside the 36 leave the preview empty and no button lit; the
    // next valid code restores both.
    void codeOutsideTable_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {0, 17, 39, 43, 62, 110, 162, 255, -1, 1000})
            QTest::addRow("%d", code) << code;
    }
    void codeOutsideTable()
    {
        QFETCH(int, code);
        Panel &p = *shared;
        p.w.showLayoutMode(92);
        p.w.showLayoutMode(code);
        for (QWidget *widget : previewMembers(p.w))
            QVERIFY(widget->isHidden());
        QVERIFY(litButtons(p.w).isEmpty());

        p.w.showLayoutMode(40);
        QCOMPARE(litButtons(p.w), QStringList{"btn_win4_1"});
        for (ModeGroupBox *tile : tilesOf(p.w, "B"))
            QVERIFY(!tile->isHidden());
    }

    // A resize of the window re-arranges the current mode to the preview's
    // new size; before any mode it shows nothing.
    void resizeRearranges()
    {
        Panel p;
        QResizeEvent event(QSize(1700, 1000), QSize(1600, 900));
        QApplication::sendEvent(&p.w, &event);
        for (QWidget *widget : previewMembers(p.w))
            QVERIFY(widget->isHidden());

        p.w.showLayoutMode(60);
        QCOMPARE(fixedSize(tilesOf(p.w, "C")[0]), QSize(600, 400));
        p.preview->setGeometry(0, 0, 1200, 750);
        QApplication::sendEvent(&p.w, &event);
        QCOMPARE(fixedSize(tilesOf(p.w, "C")[0]), QSize(800, 500));
        QCOMPARE(fixedSize(tilesOf(p.w, "C")[5]), QSize(400, 250));
        QCOMPARE(litButtons(p.w), QStringList{"btn_win6_1"});
    }

    // An attribute reaches the window's tile in every set that has the
    // window: the shown set at once, a hidden one when it is shown; other
    // windows and bad numbers reach none.
    void attributeRouting_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("tilesChanged");
        // Set A (one window) shows the layout's own text once shown: it is not
        // counted.
        QTest::newRow("window 1: sets B to N") << 0x1E << 1 << 13;
        QTest::newRow("window 3: sets B to N") << 0x1E << 3 << 13;
        QTest::newRow("window 9: sets G to N") << 0x1E << 9 << 8;
        QTest::newRow("window 11: sets L to N") << 0x1E << 11 << 3;
        QTest::newRow("window 12: M and N") << 0x1E << 12 << 2;
        QTest::newRow("window 16: N only") << 0x1E << 16 << 1;
        QTest::newRow("window 0: every tile but set A's") << 0x1E << 0 << 120;
        QTest::newRow("window 17") << 0x1E << 17 << 0;
        QTest::newRow("window -1") << 0x1E << -1 << 0;
        QTest::newRow("unknown code") << 0x99 << 0 << 0;
        QTest::newRow("code beyond a byte (0x11E)") << 0x11E << 0 << 0;
    }
    void attributeRouting()
    {
        QFETCH(int, code);
        QFETCH(int, window);
        QFETCH(int, tilesChanged);
        Panel &p = *shared;
        p.w.showLayoutMode(160);
        // A text of its own for each case, since the panel is shared.
        const QString text = QString::fromLatin1(QTest::currentDataTag());
        p.w.setTileAttribute(code, window, 0, text);
        const auto countChanged = [&](bool shownOnly) {
            int changed = 0;
            for (QWidget *widget : previewMembers(p.w)) {
                auto *tile = qobject_cast<ModeGroupBox *>(widget);
                if (!tile || (shownOnly && tile->isHidden()) ||
                    labelText(tile, "label_umd_char") != text)
                    continue;
                ++changed;
                if (window != 0)
                    [&] { QCOMPARE(tile->property("window").toInt(), window); }();
            }
            return changed;
        };
        const int shownChanged = code != 0x1E ? 0 : window == 0 ? 16 : window >= 1 && window <= 16;
        QCOMPARE(countChanged(true), shownChanged);
        // Every layout shown once: each set has been shown.
        for (int layout : lv::layoutModeCodes)
            p.w.showLayoutMode(layout);
        QCOMPARE(countChanged(false), tilesChanged);
    }

    // The border setting restyles the frames; showing a mode again puts the
    // mode's own frames back, also when the mode is already shown.
    void arrangementRestoresFramesAfterBorder()
    {
        Panel &p = *shared;
        p.w.showLayoutMode(41);
        p.w.setTileAttribute(0x3F, 0, 0); // black border frames on every tile
        const ModeGroupBox *tile = tilesOf(p.w, "B")[0];
        QCOMPARE(tile->selectedFrame(), QStringLiteral("black"));
        p.w.showLayoutMode(41);
        QCOMPARE(tile->selectedFrame(), QStringLiteral("none"));
        QCOMPARE(tile->numberFrame(), QStringLiteral("white"));
    }

    // A text set while another layout is shown is there when the layout
    // changes; the 1-window texts give way to a later UMD text for window 1.
    void attributesSurviveArrangement()
    {
        Panel p;
        p.w.showLayoutMode(160);
        p.w.setTileAttribute(0x1E, 3, 0, QStringLiteral("STUDIO"));
        p.w.setTileAttribute(0x36, 4, 0); // UMD of window 4 off
        p.w.showLayoutMode(40);
        const QList<ModeGroupBox *> b = tilesOf(p.w, "B");
        QCOMPARE(labelText(b[2], "label_umd_char"), QStringLiteral("STUDIO"));
        QVERIFY(b[3]->findChild<QLabel *>(QStringLiteral("label_umd_char"))->isHidden());

        p.w.showLayoutMode(7);
        ModeGroupBox *single = tilesOf(p.w, "A")[0];
        QCOMPARE(labelText(single, "win_text_label"), QStringLiteral("7"));
        QCOMPARE(labelText(single, "label_umd_char"), QStringLiteral("SDI 07"));
        p.w.setTileAttribute(0x1E, 1, 0, QStringLiteral("CAM 1"));
        QCOMPARE(labelText(single, "label_umd_char"), QStringLiteral("CAM 1"));
    }
};

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
