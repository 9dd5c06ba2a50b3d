// The main window's form: every named widget with its class, its place
// (layout cell, splitter pane or stacked page), its text in English and in
// Chinese after a language switch, sizes, item lists and initial styles.

#include "panel/appcontext.h"
#include "panel/lvx_widget.h"
#include "support/panelharness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTranslator>

namespace
{

// The maximum Qt reports for a widget dimension that nobody has limited, so in the size table
// {Max, 21} reads as a height capped at 21 with the width left free.
constexpr int Max = 16777215;

// One widget or layout of the form. `container` is the layout, splitter or
// stacked widget holding it; `row` is the grid row, or the index in a box
// layout, splitter or stack (col -1 then). An empty `en` means "no text".
struct FormRow {
    QString name;
    // Compared with the exact class name from the meta-object, not with inherits(), so a subclass
    // put in place of the listed class fails the row.
    QString cls;
    // Looked up by name in the same way as the widget itself. Its real type then decides how row
    // and col are read in form().
    QString container;
    int row;
    int col;
    // Spans are compared only for grid containers. Box layouts, splitters and stacks use row
    // alone, and col and the spans are ignored there.
    int rowSpan;
    int colSpan;
    QString en;
    // Equal to `en` when the row gives no Chinese text, so a text that must stay the same in both
    // languages is written once.
    QString cn;
};

// Builds the expected form afresh on each call, page by page. form() finds each row's object and
// container by name, so the order of the rows carries no meaning; only the indices and cells
// stored in them do.
QVector<FormRow> formTable()
{
    QVector<FormRow> t;
    // Appends one row. The spans come after both texts in the parameter list, so a row with a span
    // but no text has to pass empty strings first. A missing `cn` falls back to `en`, which makes
    // a row with neither expect an empty text in both languages.
    auto add = [&t](const QString &name, const char *cls, const QString &container, int row,
                    int col, const QString &en = {}, const QString &cn = {}, int rowSpan = 1,
                    int colSpan = 1) {
        t.push_back({name, QLatin1String(cls), container, row, col, rowSpan, colSpan, en,
                     cn.isEmpty() ? en : cn});
    };
    // Placeholder for the two text arguments in rows that have no text but need to reach the span
    // arguments behind them.
    const QString none;

    // The class under test here is Top itself. formObject() looks only at the ancestors of a
    // candidate, so this widget is found while the objects inside it are passed over.
    add("widget", "Top", "gridLayout_15", 0, 0);
    add("splitter_8", "QSplitter", "gridLayout_15", 1, 0);
    add("label_version", "QLabel", "gridLayout_15", 2, 0, "Version:1.0.3.8       ",
        "版本:1.0.3.8       ");
    add("groupBox_set", "QGroupBox", "splitter_8", 0, -1);
    add("groupBox_control", "QGroupBox", "splitter_8", 1, -1);

    // Device bar.
    add("comboBox_devName", "QComboBox", "gridLayout_7", 0, 0);
    // A layout nested in a grid cell is listed like a widget. itemIndex() recognises it through
    // QLayoutItem::layout(), and its own buttons follow with their index in the box.
    add("horizontalLayout_2", "QHBoxLayout", "gridLayout_7", 0, 1);
    add("btn_scan", "QPushButton", "horizontalLayout_2", 0, -1, "SCANNING", "搜索");
    add("btn_add_device", "QPushButton", "horizontalLayout_2", 1, -1, "ADD…", "添加…");
    add("btn_settings", "QPushButton", "horizontalLayout_2", 2, -1, "SETTINGS", "设置");
    add("btn_lock", "QPushButton", "horizontalLayout_2", 3, -1, "UNLOCK", "未锁定");
    // This label must be empty in both languages, because `cn` falls back to an `en` that is empty
    // too.
    add("label_link_state", "QLabel", "horizontalLayout_2", 4, -1, "", "");
    add("horizontalLayout_4", "QHBoxLayout", "gridLayout_7", 0, 3);
    add("label_language", "QLabel", "horizontalLayout_4", 0, -1, "LANGUAGE", "语言");
    add("comboBox_language", "QComboBox", "horizontalLayout_4", 1, -1);
    add("lineEdit_custom_name", "QLineEdit", "gridLayout_7", 1, 0);

    // Work area, preview and page selector.
    add("splitter_2", "QSplitter", "gridLayout_11", 0, 0);
    add("groupBox_mode", "QGroupBox", "splitter_2", 0, -1);
    add("groupBox_17", "QGroupBox", "splitter_2", 1, -1);
    // The class name is that of the tile type which formObject() treats as a boundary. The tile
    // itself counts as part of the window's form, but not what lies inside it.
    add("g_sdi", "ModeGroupBox", "gridLayout_mode", 0, 0);
    add("groupBox", "QGroupBox", "gridLayout_14", 0, 0);
    add("stackedWidget", "QStackedWidget", "gridLayout_14", 1, 0);
    const char *pageButtons[][3] = {
        {"btn_layout", "LAYOUT", "模式"},   {"btn_switcher", "SWITCHER", "切换"},
        {"btn_umd_overlay", "UMD", "字符"}, {"btn_audio", "AUDIO", "音频"},
        {"btn_colors", "COLORS", "颜色"},   {"btn_controls", "CONTROLS", "控制"}};
    // The array order is the expected order in the box layout: btn_layout must be item 0 and
    // btn_controls item 5.
    for (int i = 0; i < 6; ++i)
        add(pageButtons[i][0], "QPushButton", "horizontalLayout", i, -1, pageButtons[i][1],
            QString::fromUtf8(pageButtons[i][2]));
    const char *pages[] = {"page", "page_2", "page_3", "page_4", "page_5", "page_6"};
    // Pages are checked by their index in the stack, so swapping two pages fails here even if
    // every widget on them is still right.
    for (int i = 0; i < 6; ++i)
        add(pages[i], "QWidget", "stackedWidget", i, -1);

    // Layout page.
    add("splitter", "QSplitter", "gridLayout_31", 0, 0);
    add("groupBox_18", "QGroupBox", "splitter", 0, -1);
    add("groupBox_4", "QGroupBox", "splitter", 1, -1);
    add("groupBox_7", "QGroupBox", "verticalLayout", 0, -1);
    add("groupBox_5", "QGroupBox", "verticalLayout", 1, -1);
    add("label_page1_picture", "QLabel", "horizontalLayout_3", 0, -1, "PICTURE", "画面");
    add("comboBox_select_win", "QComboBox", "horizontalLayout_3", 1, -1);
    add("stackedWidget_win", "QStackedWidget", "gridLayout_8", 0, 0);
    // Window n sits in grid row n - 1, with its label in column 0 and its combo box in column 2.
    // Only label 3 spans two columns: n = 3 gives row 2, column 0, span 1x2.
    for (int n = 1; n <= 16; ++n) {
        add(QStringLiteral("label_multi_win_%1").arg(n), "QLabel", "gridLayout_4", n - 1, 0,
            QStringLiteral("WIN %1").arg(n), QStringLiteral("窗口 %1").arg(n), 1, n == 3 ? 2 : 1);
        add(QStringLiteral("comboBox_win_%1").arg(n), "QComboBox", "gridLayout_4", n - 1, 2);
    }

    // Mode pages: page, layout, family, button count.
    const struct {
        const char *page;
        const char *layout;
        // The number in the middle of the button names, as in btn_win4_3 for the third button of
        // family 4. It is not the number of buttons: family 16 has two.
        int family;
        int buttons;
    } modePages[] = {{"page_7", "gridLayout_12", 1, 16},  {"page_8", "gridLayout_10", 4, 3},
                     {"page_9", "gridLayout_16", 6, 2},   {"page_10", "gridLayout_17", 8, 4},
                     {"page_11", "gridLayout_18", 9, 4},  {"page_12", "gridLayout_19", 10, 3},
                     {"page_13", "gridLayout_20", 11, 1}, {"page_14", "gridLayout_21", 12, 1},
                     {"page_15", "gridLayout_22", 16, 2}};
    // The position in modePages is the expected index in stackedWidget_win, from page_7 at 0 to
    // page_15 at 8. comboItems() expects the same families in the same order in
    // comboBox_select_win, so entry i and page i belong together.
    for (int i = 0; i < 9; ++i) {
        const auto &p = modePages[i];
        add(p.page, "QWidget", "stackedWidget_win", i, -1);
        for (int k = 1; k <= p.buttons; ++k) {
            const QString name = QStringLiteral("btn_win%1_%2").arg(p.family).arg(k);
            // Family 1 fills a grid two columns wide, row by row: k = 1 is cell (0, 0), k = 2 is
            // (0, 1), k = 5 is (2, 0) and k = 16 is (7, 1). The other families stack their buttons
            // in column 0. No text is passed, so each button must be blank.
            if (p.family == 1)
                add(name, "QPushButton", p.layout, (k - 1) / 2, (k - 1) % 2);
            else
                add(name, "QPushButton", p.layout, k - 1, 0);
        }
    }

    // Switcher page.
    add("splitter_3", "QSplitter", "gridLayout_13", 0, 0);
    add("groupBox_9", "QGroupBox", "splitter_3", 0, -1);
    add("groupBox_10", "QGroupBox", "splitter_3", 1, -1);
    add("btn_one_to_one", "QPushButton", "gridLayout_23", 0, 0, "ONE TO ONE", "矩阵一一对应");
    // The label names run 16 ahead of the texts: n = 1 is label_win_17 reading "OUT 1", and n = 16
    // is label_win_32. The combo boxes keep the plain number. Label 3 has the double column span
    // here as well.
    for (int n = 1; n <= 16; ++n) {
        add(QStringLiteral("label_win_%1").arg(n + 16), "QLabel", "gridLayout_5", n - 1, 0,
            QStringLiteral("OUT %1").arg(n), QStringLiteral("窗口 %1").arg(n), 1, n == 3 ? 2 : 1);
        add(QStringLiteral("comboBox_switcher_%1").arg(n), "QComboBox", "gridLayout_5", n - 1, 2);
    }

    // UMD page.
    add("btn_all_umd_on", "QPushButton", "gridLayout_26", 0, 0, "ALL UMD ON", "所有字符开关");
    add("splitter_5", "QSplitter", "gridLayout_26", 1, 0, none, none, 1, 2);
    add("groupBox_13", "QGroupBox", "splitter_5", 0, -1);
    add("groupBox_14", "QGroupBox", "splitter_5", 1, -1);
    // The sixteen rows are split over two grids, and the row number starts again in the second: n
    // = 8 is row 7 of gridLayout_24, n = 9 is row 0 of gridLayout_25.
    for (int n = 1; n <= 16; ++n) {
        const QString layout = n <= 8 ? "gridLayout_24" : "gridLayout_25";
        const int row = (n - 1) % 8;
        add(QStringLiteral("btn_sdi%1").arg(n), "QPushButton", layout, row, 0,
            QStringLiteral("SDI %1").arg(n), QStringLiteral("窗口%1字符").arg(n));
        // No text is given, so the edit must be empty in either language. form() fills these edits
        // before the switch to give that check something to prove.
        add(QStringLiteral("lineEdit_sdi%1").arg(n), "QLineEdit", layout, row, 1);
    }

    // Audio page.
    add("splitter_6", "QSplitter", "gridLayout_28", 1, 0);
    add("groupBox_15", "QGroupBox", "splitter_6", 0, -1);
    add("groupBox_16", "QGroupBox", "splitter_6", 1, -1);
    add("label", "QLabel", "gridLayout_27", 0, 0, "Audio Source From", "设置音频源");
    add("comboBox_audio_source_from", "QComboBox", "gridLayout_27", 0, 1);
    add("label_2", "QLabel", "gridLayout", 0, 0, "Audio Meter", "音频柱开关");
    add("radioButton_audio_meter_on", "QRadioButton", "gridLayout", 0, 1, "ON", "开");
    add("radioButton_audio_meter_off", "QRadioButton", "gridLayout", 0, 2, "OFF", "关");
    add("label_3", "QLabel", "gridLayout", 1, 0, "Windows", "窗口");
    // Spans columns 1 and 2, the two cells that the ON and OFF radio buttons take up in row 0.
    add("comboBox_windows", "QComboBox", "gridLayout", 1, 1, none, none, 1, 2);
    add("label_4", "QLabel", "gridLayout", 2, 0, "Channel", "声音通道");
    add("comboBox_channel", "QComboBox", "gridLayout", 2, 1, none, none, 1, 2);
    // Spans all three columns used above it: the label column and the two radio button columns.
    add("btn_all_audio_meter_on", "QPushButton", "gridLayout", 3, 0, "ALL AUDIO METER ON",
        "所有音频柱开关", 1, 3);

    // Colours page.
    add("splitter_4", "QSplitter", "gridLayout_29", 1, 0);
    add("groupBox_11", "QGroupBox", "splitter_4", 0, -1);
    add("groupBox_12", "QGroupBox", "splitter_4", 1, -1);
    // Each entry holds the layout, the label's name, the combo box's name, and the label's English
    // and Chinese text. The combo box has no text of its own in this table; comboItems() checks
    // its entries.
    const char *colourRows[][5] = {
        {"gridLayout_9", "label_5", "comboBox_source", "Source", "字符源窗口"},
        {"gridLayout_9", "label_6", "comboBox_umd_text_color", "UMD Text Color", "字符文本颜色"},
        {"gridLayout_9", "label_7", "comboBox_umd_background_color", "UMD Background Color",
         "字符背景颜色"},
        {"gridLayout_2", "label_8", "comboBox_all_windows", "Windows", "窗口"},
        {"gridLayout_2", "label_9", "comboBox_format_status_text_color", "Format Status Text Color",
         "信号源文本颜色"},
        {"gridLayout_2", "label_13", "comboBox_format_background_text_color",
         "Format Background Text Color", "信号源背景颜色"},
        {"gridLayout_2", "label_10", "comboBox_border_color", "Border Color", "边框颜色开关"},
        {"gridLayout_2", "label_11", "comboBox_time_code_text_color", "Time Code Text Color",
         "时间码文本颜色"},
        {"gridLayout_2", "label_12", "comboBox_time_code_background_color",
         "Time Code Background Color", "时间码背景颜色"}};
    // Runs parallel to colourRows, so both must be changed together. The first three numbers are
    // rows of gridLayout_9 and the other six are rows of gridLayout_2. For example, i = 3 puts
    // label_8 and comboBox_all_windows in row 2 of gridLayout_2.
    const int colourRowNumbers[] = {0, 2, 4, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 9; ++i) {
        add(colourRows[i][1], "QLabel", colourRows[i][0], colourRowNumbers[i], 0, colourRows[i][3],
            QString::fromUtf8(colourRows[i][4]));
        add(colourRows[i][2], "QComboBox", colourRows[i][0], colourRowNumbers[i], 1);
    }

    // Controls page.
    add("splitter_7", "QSplitter", "gridLayout_30", 1, 0);
    add("groupBox_2", "QGroupBox", "splitter_7", 0, -1);
    add("groupBox_3", "QGroupBox", "splitter_7", 1, -1);
    add("label_14", "QLabel", "gridLayout_6", 0, 0, "Output Format", "输出分辨率格式");
    add("comboBox_output_format", "QComboBox", "gridLayout_6", 0, 1);
    add("btn_all_osd_enable", "QPushButton", "gridLayout_6", 1, 0, "Format Status", "信号源开关");
    add("btn_audio_alarm_enable", "QPushButton", "gridLayout_6", 1, 1, "Audio Alarm Enable",
        "音频报警开关");
    add("btn_all_time_code_enable", "QPushButton", "gridLayout_6", 2, 0, "Timecode Enable",
        "时间码开关");
    add("btn_load_default", "QPushButton", "gridLayout_6", 2, 1, "Load Default", "加载默认配置");
    add("btn_save_to_custom1", "QPushButton", "gridLayout_3", 0, 0, "Save To Custom1",
        "保存到自定义配置1");
    add("btn_save_to_custom2", "QPushButton", "gridLayout_3", 0, 1, "Save To Custom2",
        "保存到自定义配置2");
    add("btn_load_custom1", "QPushButton", "gridLayout_3", 1, 0, "Load Custom1", "加载自定义配置1");
    add("btn_load_custom2", "QPushButton", "gridLayout_3", 1, 1, "Load Custom2",
        "加载到自定义配置2");
    return t;
}

// Layouts that sit directly on a widget: layout name -> widget name.
const char *const LayoutOwners[][2] = {{"gridLayout_15", "LVX_Widget"},
                                       {"gridLayout_7", "groupBox_set"},
                                       {"gridLayout_11", "groupBox_control"},
                                       {"gridLayout_mode", "groupBox_mode"},
                                       {"gridLayout_14", "groupBox_17"},
                                       {"horizontalLayout", "groupBox"},
                                       {"gridLayout_31", "page"},
                                       {"verticalLayout", "groupBox_18"},
                                       {"horizontalLayout_3", "groupBox_7"},
                                       {"gridLayout_8", "groupBox_5"},
                                       {"gridLayout_4", "groupBox_4"},
                                       {"gridLayout_13", "page_2"},
                                       {"gridLayout_23", "groupBox_9"},
                                       {"gridLayout_5", "groupBox_10"},
                                       {"gridLayout_26", "page_3"},
                                       {"gridLayout_24", "groupBox_13"},
                                       {"gridLayout_25", "groupBox_14"},
                                       {"gridLayout_28", "page_4"},
                                       {"gridLayout_27", "groupBox_15"},
                                       {"gridLayout", "groupBox_16"},
                                       {"gridLayout_29", "page_5"},
                                       {"gridLayout_9", "groupBox_11"},
                                       {"gridLayout_2", "groupBox_12"},
                                       {"gridLayout_30", "page_6"},
                                       {"gridLayout_6", "groupBox_2"},
                                       {"gridLayout_3", "groupBox_3"},
                                       {"gridLayout_12", "page_7"},
                                       {"gridLayout_10", "page_8"},
                                       {"gridLayout_16", "page_9"},
                                       {"gridLayout_17", "page_10"},
                                       {"gridLayout_18", "page_11"},
                                       {"gridLayout_19", "page_12"},
                                       {"gridLayout_20", "page_13"},
                                       {"gridLayout_21", "page_14"},
                                       {"gridLayout_22", "page_15"}};

// Gives the visible text of the widget types that carry one in the table. Push buttons and radio
// buttons both go through QAbstractButton.
QString textOf(const QObject *object)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(object))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(object))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(object))
        return edit->text();
    if (auto *box = qobject_cast<const QGroupBox *>(object))
        return box->title();
    // Combo boxes, splitters, stacks, plain pages and layouts end here. A null QString compares
    // equal to an empty one, so this matches the rows without text.
    return QString();
}

// Index of the layout item holding `object` (a widget or a nested layout), or -1.
int itemIndex(QLayout *layout, QObject *object)
{
    // The index counts every item of the layout, spacers included, so a spacer added ahead of a
    // widget shifts the widget's expected row in a box layout.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // An item answers null from whichever of the two calls does not apply to it. A null
        // `object` would therefore match the first item, which is why form() verifies the object
        // before calling this.
        if (item->widget() == object || item->layout() == object)
            return i;
    }
    return -1;
}

// The object of the window's own form with this name; the tiles and the title
// bar have forms of their own whose names repeat some of the window's.
QObject *formObject(const QWidget &window, const QString &name)
{
    // findChildren() searches the whole tree below the window, so one name can bring several
    // candidates; the first that lies outside the inner forms is returned.
    for (QObject *candidate : window.findChildren<QObject *>(name)) {
        bool inner = false;
        // The walk starts at the parent and stops at the window. A single ModeGroupBox or Top on
        // the way marks the candidate as belonging to an inner form.
        for (QObject *up = candidate->parent(); up && up != &window; up = up->parent())
            inner = inner || up->inherits("ModeGroupBox") || up->inherits("Top");
        if (!inner)
            return candidate;
    }
    // Also reached when the name exists only inside a tile or the title bar.
    return nullptr;
}

// Collects the entries in display order, so comparing the result also catches entries that are
// swapped, missing or repeated.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Fills the pattern with 1 to 16. With twoDigits the number is padded with zeros to width 2, so
// "SDI_%1" gives SDI_01 to SDI_16; without it "WIN %1" gives WIN 1 to WIN 16.
QStringList numbered(const QString &pattern, bool twoDigits)
{
    QStringList out;
    for (int n = 1; n <= 16; ++n)
        out << pattern.arg(n, twoDigits ? 2 : 1, 10, QLatin1Char('0'));
    return out;
}

// Endpoints for a window under test: the broadcast address is the local host, which keeps test
// traffic off the network. For a socket, port 0 means any free port the system picks, so no fixed
// number has to be available. The remaining fields keep their defaults.
LinkEndpoints loopback()
{
    LinkEndpoints e;
    e.broadcastAddress = QHostAddress::LocalHost;
    e.localPort = 0;
    return e;
}

} // namespace

// Each test builds its own LVX_Widget on loopback endpoints, so the tests share no window. What
// they do share is the application object with its translator. Functions ending in _data supply
// the rows for the test of the same name, and Qt Test runs that test once per row.
class PanelFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test function.
    void initTestCase() { setUpPanelTestApplication(); }

    // Runs after every test function and after every data row. The translator is installed on the
    // application and not on the window, so without this a Chinese row would leave the next window
    // in Chinese. Removing a translator that is not installed does no harm.
    void cleanup() { QCoreApplication::removeTranslator(&lvTranslator()); }

    void form_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese after switch") << true;
    }

    // Classes, places and texts of every named widget.
    void form()
    {
        QFETCH(bool, chinese);
        // The window is never shown here. Classes, layout cells, indices and texts can all be read
        // without showing it.
        LVX_Widget w(nullptr, loopback());
        if (chinese) {
            // The switch empties the UMD texts until the device's state is shown again.
            for (int n = 1; n <= 16; ++n)
                w.findChild<QLineEdit *>(QStringLiteral("lineEdit_sdi%1").arg(n))
                    ->setText(QStringLiteral("CAM %1").arg(n));
            switchToChinese(w);
        }

        // The name matters beyond this check: LayoutOwners compares the owner of gridLayout_15
        // with it.
        QCOMPARE(w.objectName(), QStringLiteral("LVX_Widget"));
        QCOMPARE(w.windowTitle(), QStringLiteral("LV4420"));

        // The QVERIFY2 checks leave the test at the first mismatch, so a run reports one wrong row
        // at a time. The widget's name goes into the message to identify that row.
        for (const FormRow &row : formTable()) {
            const QByteArray where = row.name.toUtf8();
            QObject *object = formObject(w, row.name);
            QVERIFY2(object, where);
            QVERIFY2(QLatin1String(object->metaObject()->className()) == row.cls,
                     where + " is " + object->metaObject()->className());

            // Going through formObject() again matters, as the inner forms repeat some of the
            // window's names and a plain findChild() could return a layout from one of them.
            QObject *container = formObject(w, row.container);
            QVERIFY2(container, row.container.toUtf8());
            // The grid test has to come before the general QLayout test: a QGridLayout is a
            // QLayout too, and the later branch would compare a bare item index with the row
            // number.
            if (auto *grid = qobject_cast<QGridLayout *>(container)) {
                const int index = itemIndex(grid, object);
                // getItemPosition() fills in the four values only for a valid index, so a missing
                // item has to be caught before the call.
                QVERIFY2(index >= 0, where + " not in " + row.container.toUtf8());
                int r, c, rs, cs;
                grid->getItemPosition(index, &r, &c, &rs, &cs);
                QVERIFY2(r == row.row && c == row.col && rs == row.rowSpan && cs == row.colSpan,
                         where + QByteArray(" at ") + QByteArray::number(r) + "," +
                             QByteArray::number(c) + " span " + QByteArray::number(rs) + "x" +
                             QByteArray::number(cs));
            } else if (auto *box = qobject_cast<QLayout *>(container)) {
                // A widget that is not in the layout gives -1, which can't equal a row of the
                // table because they all start at 0. The splitter and the stack below report a
                // missing widget with -1 as well.
                QVERIFY2(itemIndex(box, object) == row.row, where);
            } else if (auto *splitter = qobject_cast<QSplitter *>(container)) {
                QVERIFY2(splitter->indexOf(qobject_cast<QWidget *>(object)) == row.row, where);
            } else if (auto *stack = qobject_cast<QStackedWidget *>(container)) {
                QVERIFY2(stack->indexOf(qobject_cast<QWidget *>(object)) == row.row, where);
            } else {
                // Reached when a row names a container that exists but is neither a layout, a
                // splitter nor a stack.
                QFAIL(where + " has an unknown container");
            }

            // The comparison is exact, including trailing spaces such as those in the version
            // label.
            const QString expected = chinese ? row.cn : row.en;
            QVERIFY2(textOf(object) == expected,
                     where + ": " + textOf(object).toUtf8() + " != " + expected.toUtf8());
        }

        // The table above places widgets in layouts; this part ties each layout to its widget.
        for (const auto &owner : LayoutOwners) {
            auto *layout = qobject_cast<QLayout *>(formObject(w, QLatin1String(owner[0])));
            QVERIFY2(layout, owner[0]);
            // For a nested layout parentWidget() also returns the widget further up. Only the
            // comparison with that widget's own layout() proves that this is its top-level layout.
            QVERIFY2(layout->parentWidget() &&
                         layout->parentWidget()->objectName() == QLatin1String(owner[1]) &&
                         layout->parentWidget()->layout() == layout,
                     owner[0]);
        }
        // Every group box title is empty in both languages.
        for (const QGroupBox *box : w.findChildren<QGroupBox *>())
            QVERIFY2(box->title().isEmpty(), box->objectName().toUtf8());
    }

    void comboItems_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese after switch") << true;
    }

    // Item lists of every combo box; the current index falls back to the first item.
    void comboItems()
    {
        QFETCH(bool, chinese);
        LVX_Widget w(nullptr, loopback());
        if (chinese)
            switchToChinese(w);

        // These names are expected unchanged after the switch to Chinese.
        const QStringList sdi = numbered(QStringLiteral("SDI_%1"), true);
        const QStringList win = chinese ? numbered(QStringLiteral("窗口 %1"), false)
                                        : numbered(QStringLiteral("WIN %1"), false);
        const QString all = chinese ? QStringLiteral("所有窗口") : QStringLiteral("All Windows");
        // The order is part of the check, since all six colour boxes must offer exactly this list.
        const QStringList colours =
            chinese ? QStringList{"黑色",   "蓝色",   "红色", "洋酒红", "绿色",   "青色",
                                  "黄色",   "白色",   "灰色", "紫红",   "淡蓝色", "淡绿色",
                                  "淡青色", "淡黄色", "透明", "半透明"}
                    : QStringList{"Black",     "Blue",        "Red",       "Magenta",
                                  "Green",     "Cyan",        "Yellow",    "White",
                                  "Gray",      "VioletRed",   "LightBlue", "LightGreen",
                                  "LightCyan", "LightYellow", "Trans",     "HalfTrans"};
        QStringList channels;
        // Steps over odd numbers to build eight pairs: p = 1 gives "CH 01 & 02" and p = 15 gives
        // "CH 15 & 16". The first arg() fills %1 and the second fills %2.
        for (int p = 1; p <= 15; p += 2)
            channels << (chinese ? QStringLiteral("加嵌通道%1和%2") : QStringLiteral("CH %1 & %2"))
                            .arg(p, 2, 10, QLatin1Char('0'))
                            .arg(p + 1, 2, 10, QLatin1Char('0'));
        QStringList families;
        // The families in the order of modePages in formTable(). Adding a mode page means changing
        // both lists.
        for (int n : {1, 4, 6, 8, 9, 10, 11, 12, 16})
            families << (chinese ? QStringLiteral("窗口 %1") : QStringLiteral("WIN %1")).arg(n);

        // Three lists put an extra entry first: with "NULL" in front, window 1 is index 1 in
        // comboBox_audio_source_from but index 0 in comboBox_windows. comboBox_all_windows has its
        // own spelling, Window_01 in English and no space in Chinese, so it can't reuse `win`. The
        // device list must be empty, as no device has been found yet.
        const QList<QPair<QString, QStringList>> expected = {
            {"comboBox_select_win", families},
            {"comboBox_source", QStringList{all} + sdi},
            {"comboBox_audio_source_from",
             QStringList{chinese ? QStringLiteral("空") : QStringLiteral("NULL")} + win},
            {"comboBox_windows", win},
            {"comboBox_channel", channels},
            {"comboBox_umd_text_color", colours},
            {"comboBox_umd_background_color", colours},
            {"comboBox_format_status_text_color", colours},
            {"comboBox_format_background_text_color", colours},
            {"comboBox_time_code_text_color", colours},
            {"comboBox_time_code_background_color", colours},
            {"comboBox_all_windows",
             QStringList{all} + (chinese ? numbered(QStringLiteral("窗口%1"), false)
                                         : numbered(QStringLiteral("Window_%1"), true))},
            {"comboBox_output_format",
             {"1080p60", "1080p50", "1080i60", "1080i50", "1080p30", "1080p25", "1080p24", "720p60",
              "720p50"}},
            {"comboBox_border_color", chinese ? QStringList{"关", "开"} : QStringList{"OFF", "ON"}},
            {"comboBox_language", {"English", "中文"}},
            {"comboBox_devName", {}},
        };
        for (const auto &entry : expected) {
            auto *combo = w.findChild<QComboBox *>(entry.first);
            QVERIFY2(combo, entry.first.toUtf8());
            QCOMPARE(items(combo), entry.second);
        }
        for (int n = 1; n <= 16; ++n) {
            for (const QString &pattern :
                 {QStringLiteral("comboBox_win_%1"), QStringLiteral("comboBox_switcher_%1")}) {
                auto *combo = w.findChild<QComboBox *>(pattern.arg(n));
                QVERIFY(combo);
                QCOMPARE(items(combo), sdi);
                // Index 0 means SDI_01 is selected. A box that was cleared and refilled without a
                // selection could show -1 instead.
                QCOMPARE(combo->currentIndex(), 0);
            }
        }
    }

    // Fixed and bounded sizes of the frame and the pages.
    void sizes()
    {
        LVX_Widget w(nullptr, loopback());
        QCOMPARE(w.size(), QSize(1600, 812));

        // Each entry is a name, a minimum size and a maximum size. A minimum of 0 means that none
        // is set in that direction, and equal values in one direction fix it: comboBox_devName is
        // always 400 wide, but its height is free.
        QList<std::tuple<QString, QSize, QSize>> table = {
            {"widget", {0, 21}, {Max, 21}},
            {"groupBox_set", {0, 0}, {Max, 81}},
            {"comboBox_devName", {400, 0}, {400, Max}},
            {"lineEdit_custom_name", {400, 0}, {400, Max}},
            {"btn_scan", {150, 30}, {150, Max}},
            {"btn_settings", {150, 30}, {150, Max}},
            {"btn_lock", {150, 30}, {150, Max}},
            {"btn_add_device", {80, 30}, {80, Max}},
            {"label_version", {0, 0}, {Max, 20}},
            {"groupBox_mode", {900, 0}, {Max, Max}},
            {"groupBox_18", {305, 0}, {Max, Max}},
            {"groupBox_4", {305, 0}, {Max, Max}},
            {"groupBox_9", {305, 0}, {Max, Max}},
            {"groupBox_10", {305, 0}, {Max, Max}},
            {"btn_one_to_one", {87, 25}, {Max, Max}},
            {"btn_all_umd_on", {86, 25}, {Max, Max}},
            {"btn_all_audio_meter_on", {0, 25}, {Max, Max}},
            {"btn_win1_1", {60, 45}, {70, 45}},
            {"btn_win8_3", {140, 110}, {110, 65}},
            {"btn_win8_4", {140, 110}, {110, 65}},
        };
        for (const char *name : {"btn_layout", "btn_switcher", "btn_umd_overlay", "btn_audio",
                                 "btn_colors", "btn_controls"})
            table.append({name, {75, 30}, {Max, Max}});
        for (int n = 1; n <= 16; ++n)
            table.append({QStringLiteral("btn_sdi%1").arg(n), {75, 25}, {Max, Max}});
        for (const char *name :
             {"btn_all_osd_enable", "btn_audio_alarm_enable", "btn_all_time_code_enable",
              "btn_load_default", "btn_save_to_custom1", "btn_save_to_custom2", "btn_load_custom1",
              "btn_load_custom2"})
            table.append({name, {0, 25}, {Max, Max}});
        // Starts at 2 because btn_win1_1 has its own entry above, with a minimum width of 60
        // instead of 70.
        for (int k = 2; k <= 16; ++k)
            table.append({QStringLiteral("btn_win1_%1").arg(k), {70, 45}, {70, 45}});
        // Minimum and maximum are the same for these buttons. Family 8 counts only two here, since
        // its buttons 3 and 4 are listed with their own sizes above.
        const struct {
            int family, count, width, height;
        } fixedModes[] = {{4, 3, 135, 130},  {6, 2, 160, 140},  {8, 2, 140, 65},
                          {9, 4, 120, 90},   {10, 3, 160, 115}, {11, 1, 180, 150},
                          {12, 1, 180, 150}, {16, 2, 180, 160}};
        for (const auto &m : fixedModes)
            for (int k = 1; k <= m.count; ++k)
                table.append({QStringLiteral("btn_win%1_%2").arg(m.family).arg(k),
                              {m.width, m.height},
                              {m.width, m.height}});

        for (const auto &[name, minimum, maximum] : table) {
            auto *widget = qobject_cast<QWidget *>(formObject(w, name));
            QVERIFY2(widget, name.toUtf8());
            // Compares the limits set on the widget, not its size hints or its current size, so
            // the result does not depend on fonts or on the window being shown.
            QVERIFY2(widget->minimumSize() == minimum && widget->maximumSize() == maximum,
                     name.toUtf8());
        }
        // Mode buttons carry no text at all.
        for (const QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
            // Goes by the name prefix and not by the table, so a mode button that was added to the
            // form but not listed is covered too.
            if (button->objectName().startsWith(QLatin1String("btn_win")))
                QVERIFY2(button->text().isEmpty(), button->objectName().toUtf8());
        }
    }

    // Size policies and layout margins that shape the form.
    void policiesAndMargins()
    {
        LVX_Widget w(nullptr, loopback());
        using P = QSizePolicy;
        // Each entry is a name, the horizontal policy and the vertical policy. Stretch factors are
        // not compared.
        QList<std::tuple<QString, P::Policy, P::Policy>> policies = {
            {"comboBox_devName", P::Preferred, P::Fixed},
            {"lineEdit_custom_name", P::Preferred, P::Fixed},
            {"label_version", P::Minimum, P::Preferred},
            {"groupBox_mode", P::Expanding, P::Preferred},
            {"stackedWidget", P::Minimum, P::Preferred},
            {"label_page1_picture", P::Minimum, P::Preferred},
            {"comboBox_select_win", P::Minimum, P::Fixed},
            {"stackedWidget_win", P::Minimum, P::Preferred},
            {"groupBox_4", P::Preferred, P::Preferred},
            {"groupBox_9", P::Preferred, P::Preferred},
            {"groupBox_10", P::Preferred, P::Preferred},
        };
        for (int n = 1; n <= 16; ++n) {
            policies.append({QStringLiteral("label_multi_win_%1").arg(n), P::Fixed, P::Preferred});
            // Uses the same offset as formTable(): the switcher labels are label_win_17 to
            // label_win_32.
            policies.append({QStringLiteral("label_win_%1").arg(n + 16), P::Fixed, P::Preferred});
            policies.append({QStringLiteral("comboBox_win_%1").arg(n), P::Expanding, P::Fixed});
            policies.append(
                {QStringLiteral("comboBox_switcher_%1").arg(n), P::Expanding, P::Fixed});
        }
        for (const auto &[name, horizontal, vertical] : policies) {
            auto *widget = qobject_cast<QWidget *>(formObject(w, name));
            QVERIFY2(widget, name.toUtf8());
            QVERIFY2(widget->sizePolicy().horizontalPolicy() == horizontal &&
                         widget->sizePolicy().verticalPolicy() == vertical,
                     name.toUtf8());
        }

        // A missing layout gives margins of -1. No check below expects that value, so a wrong name
        // fails as a mismatch instead of through a null pointer.
        auto margins = [&w](const char *name) {
            auto *layout = qobject_cast<QLayout *>(formObject(w, QLatin1String(name)));
            return layout ? layout->contentsMargins() : QMargins(-1, -1, -1, -1);
        };
        // Bottom margins left at the style default are not compared.
        auto leftTopRight = [&margins](const char *name) {
            const QMargins m = margins(name);
            return QVector<int>{m.left(), m.top(), m.right()};
        };
        QCOMPARE(leftTopRight("gridLayout_15"), QVector<int>({0, 0, 0}));
        QCOMPARE(leftTopRight("gridLayout_11"), QVector<int>({20, 30, 20}));
        // QMargins::isNull() is true only when all four margins are 0, so the bottom margin is
        // covered here, unlike in leftTopRight.
        QVERIFY(margins("gridLayout_mode").isNull());
        QVERIFY(margins("gridLayout_8").isNull());
        QCOMPARE(margins("gridLayout_24").left(), 0);
        // QGridLayout::spacing() returns -1 when the horizontal and vertical spacing differ, so 0
        // here stands for both.
        QCOMPARE(qobject_cast<QGridLayout *>(formObject(w, "gridLayout_mode"))->spacing(), 0);

        auto orientation = [&w](const char *name) {
            return qobject_cast<QSplitter *>(formObject(w, QLatin1String(name)))->orientation();
        };
        // Horizontal means panes side by side. initialState() uses the same two groups to decide
        // which handle width to expect, so a splitter that changes direction has to move in both
        // tests.
        for (const char *name : {"splitter", "splitter_2", "splitter_3", "splitter_5"})
            QVERIFY2(orientation(name) == Qt::Horizontal, name);
        for (const char *name : {"splitter_4", "splitter_6", "splitter_7", "splitter_8"})
            QVERIFY2(orientation(name) == Qt::Vertical, name);
    }

    // State of the form right after construction.
    void initialState()
    {
        LVX_Widget w(nullptr, loopback());
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w.windowFlags().testFlag(Qt::Window));
        QVERIFY(w.testAttribute(Qt::WA_MouseTracking));
        QCOMPARE(w.font().family(), QStringLiteral("微软雅黑"));
        // isHidden() is needed here. The window has not been shown, so isVisible() would be false
        // for every widget and prove nothing, whereas isHidden() tells that this edit was hidden
        // explicitly.
        QVERIFY(w.findChild<QWidget *>("lineEdit_custom_name")->isHidden());
        // Index 0 is "page" in this stack and "page_7" in the next one, according to formTable().
        QCOMPARE(w.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(w.findChild<QStackedWidget *>("stackedWidget_win")->currentIndex(), 0);
        QVERIFY(w.findChild<QAbstractButton *>("radioButton_audio_meter_on")->isChecked());
        // The comparison works both ways: btn_layout must be checkable, and every other push
        // button in the window must not be.
        for (const QPushButton *button : w.findChildren<QPushButton *>())
            QVERIFY2(button->isCheckable() == (button->objectName() == "btn_layout"),
                     button->objectName().toUtf8());

        const QString green = QStringLiteral("#19FA00");
        const QString grey = QStringLiteral("#dadbde");
        // Returns only the sheet set on the widget itself. Rules it gets from the window's sheet
        // do not appear here, which is what lets the later checks demand an empty string.
        auto style = [&w](const char *name) {
            return qobject_cast<QWidget *>(formObject(w, QLatin1String(name)))->styleSheet();
        };
        // btn_layout belongs to page 0, the page shown at the start, so it alone among the page
        // buttons is green. The colour is searched as text and case counts, so the sheet must
        // spell it the same way.
        QVERIFY(style("btn_layout").contains(green));
        for (const char *name :
             {"btn_switcher", "btn_umd_overlay", "btn_audio", "btn_colors", "btn_controls"})
            QVERIFY2(style(name).contains(grey) && !style(name).contains(green), name);
        for (int n = 1; n <= 16; ++n)
            QVERIFY(style(qPrintable(QStringLiteral("btn_sdi%1").arg(n))).contains(green));
        QVERIFY(style("btn_audio_alarm_enable").contains(green));
        QVERIFY(style("btn_lock").contains(green));
        // The containers' look is the window's one sheet (tst_golden checks
        // it in pictures): none of them carries a sheet of its own.
        for (const char *name :
             {"label_version", "label_language", "groupBox_17", "groupBox_control", "groupBox_2",
              "groupBox_3", "groupBox_set", "groupBox_14", "groupBox_13", "groupBox_7",
              "groupBox_mode", "btn_one_to_one", "comboBox_devName", "comboBox_language"})
            QVERIFY2(style(name).isEmpty(), name);
        // Handles 1 pixel high between rows; between columns 4 pixels wide
        // under Qt 5 and 1 pixel under Qt 6, as each has always drawn them.
        const int columnHandle = QT_VERSION_MAJOR >= 6 ? 1 : 4;
        for (const char *name : {"splitter", "splitter_2", "splitter_3", "splitter_5"}) {
            QVERIFY2(style(name).isEmpty(), name);
            // The splitters have no sheet of their own, so the width has to be read from the
            // splitter and can't be looked up in its style text.
            QCOMPARE(w.findChild<QSplitter *>(name)->handleWidth(), columnHandle);
        }
        for (const char *name : {"splitter_4", "splitter_6", "splitter_7", "splitter_8"}) {
            QVERIFY2(style(name).isEmpty(), name);
            QCOMPARE(w.findChild<QSplitter *>(name)->handleWidth(), 1);
        }
    }

    // The window's sheet names every widget it styles: a question the window
    // asks looks as it would anywhere else.
    void windowSheetLeavesDialogsAlone()
    {
        LVX_Widget w(nullptr, loopback());
        // The window is the parent of this box, and a style sheet reaches child dialogs as well. A
        // rule in the window's sheet without a specific target would change how it looks.
        QMessageBox inside(QMessageBox::Question, QStringLiteral("LV4420"),
                           QStringLiteral("Are you sure?"), QMessageBox::Ok | QMessageBox::Cancel,
                           &w);
        QMessageBox alone(QMessageBox::Question, QStringLiteral("LV4420"),
                          QStringLiteral("Are you sure?"), QMessageBox::Ok | QMessageBox::Cancel);
        // The second box has no parent to take anything from. Giving it the window's font keeps a
        // difference in typeface from showing up as a difference between the pictures.
        alone.setFont(w.font());
        // show() is used because exec() would wait for an answer and block the test.
        inside.show();
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&inside));
        QVERIFY(QTest::qWaitForWindowExposed(&alone));
        // The images are compared by size and pixels. grab() renders the box itself, so where each
        // one stands on the screen has no influence.
        QCOMPARE(inside.grab().toImage(), alone.grab().toImage());
    }

    // The window on the screen it opens on: within the available area; on
    // a smaller one, sized to it with the work area scrolling, the device bar
    // and the page buttons in view.
    void fitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("scrolls");
        // The form's 1600x812 fits into 1920x1040, so no scrolling is expected. The area starts at
        // y = 40, which also catches a placement that assumes the origin is 0.
        QTest::newRow("1920x1080 with a panel") << QRect(0, 40, 1920, 1040) << false;
        // High enough for the form's 812 pixels but narrower than its 1600, so width alone must be
        // enough to bring in scrolling. The next row is too small in both directions.
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << true;
        QTest::newRow("1366x768 laptop") << QRect(0, 0, 1366, 740) << true;
    }
    void fitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(bool, scrolls);
        LVX_Widget w(nullptr, loopback());
        // On the first row this puts the corner at (500, 540). At 1600x812 the window would reach
        // x = 2100 and y = 1352, beyond the area on both sides, so placeOnScreen() has to act.
        w.move(available.topLeft() + QPoint(500, 500)); // partly off the area
        // The area is passed in, so the cases do not depend on the size of the screen the test
        // runs on.
        w.placeOnScreen(available);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A device found: the work area shows, and asks for more room.
        w.showWorkArea(true);
        // Polled instead of checked once, because layout changes after showing the work area may
        // need the event loop to run.
        QTRY_VERIFY(available.contains(w.geometry()));
        // The scroll area must exist exactly when the row expects scrolling; on a large screen it
        // must not be there at all.
        QCOMPARE(w.findChild<QWidget *>("scrollArea_work") != nullptr, scrolls);
        if (!scrolls)
            QCOMPARE(w.width(), 1600); // the form's own size
        // Every part of the device bar and every page button whole in view.
        const auto outOfView = [&w] {
            // Returns the name of the first widget that is not fully in view, or an empty string
            // if all are. A failing comparison then shows which widget it was.
            for (const char *name :
                 {"btn_scan", "btn_settings", "btn_lock", "comboBox_devName", "comboBox_language",
                  "btn_layout", "btn_switcher", "btn_umd_overlay", "btn_audio", "btn_colors",
                  "btn_controls"}) {
                auto *widget = w.findChild<QWidget *>(QLatin1String(name));
                const QRect inWindow(widget->mapTo(&w, QPoint(0, 0)), widget->size());
                // The three conditions catch different cases: the widget is hidden, it reaches
                // beyond the window, or it lies inside the window but is clipped by a parent or
                // covered. The visible region is in the widget's own coordinates, hence the
                // comparison with rect() and not with inWindow.
                if (!widget->isVisible() || !w.rect().contains(inWindow) ||
                    widget->visibleRegion().boundingRect() != widget->rect())
                    return QString::fromLatin1(name);
            }
            return QString();
        };
        // Calls outOfView() again until it returns an empty string or the time runs out.
        QTRY_COMPARE(outOfView(), QString());
        // Saved after the checks, so a picture exists only for a row that passed. The name uses
        // the available area, so the 1366x768 row is stored as fit_1366x740.
        saveScreenshot(w,
                       QStringLiteral("fit_%1x%2").arg(available.width()).arg(available.height()));
    }

private:
    // What the operator's choice of 中文 in the language selector does.
    void switchToChinese(LVX_Widget &w)
    {
        auto *combo = w.findChild<QComboBox *>(QStringLiteral("comboBox_language"));
        // Index 1 is the second language entry, 中文. This call changes the selection but does not
        // emit activated(), which Qt sends only when a user makes the choice, so the signal is
        // emitted by hand on the next line.
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        // Confirms that the translator is installed and answers for this context before the caller
        // compares texts. If it fails, the fault lies in the switch and not in a single widget.
        QCOMPARE(QCoreApplication::translate("LVX_Widget", "SCANNING"), QStringLiteral("搜索"));
    }
};

// Generates main() with an application object and runs the test class. The moc include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PanelFormTest)
#include "tst_panelform.moc"
