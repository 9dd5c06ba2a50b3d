#include "resources/resources.h"
#include "widgets/modegroupbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTranslator>
#include <QtTest>

namespace
{

const char *const labelNames[] = {"label_time_code", "label_osd", "win_text_label",
                                  "label_audio_meter", "label_umd_char"};

QLabel *label(const ModeGroupBox &tile, const char *name)
{
    return tile.findChild<QLabel *>(QLatin1String(name));
}

// A role's colour in the three colour groups, as 8-bit ARGB.
QString argb(const QColor &c)
{
    return QString::number(c.rgba(), 16);
}

QStringList roleColours(const QLabel *l, QPalette::ColorRole role)
{
    QStringList colours;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours << argb(l->palette().color(group, role));
    return colours;
}

QStringList same(const QColor &c)
{
    return {argb(c), argb(c), argb(c)};
}

// Everything applySetting may change, keyed "<object name>.<what>".
QVariantMap snapshot(const ModeGroupBox &tile)
{
    QVariantMap s;
    s[QStringLiteral("tile.frame")] = tile.selectedFrame();
    s[QStringLiteral("win_text_label.frame")] = tile.numberFrame();
    for (const char *name : labelNames) {
        const QLabel *l = label(tile, name);
        l->ensurePolished(); // style sheets reach the palette when a widget is polished
        const QString key = QLatin1String(name) + QLatin1Char('.');
        s[key + "text"] = l->text();
        s[key + "visible"] = !l->isHidden();
        s[key + "fg"] = roleColours(l, QPalette::WindowText);
        s[key + "bg"] = roleColours(l, QPalette::Window);
        s[key + "autofill"] = l->autoFillBackground();
        s[key + "style"] = l->styleSheet();
    }
    return s;
}

QImage render(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w->render(&image);
    return image;
}

struct Step {
    int code;
    int value;
};

} // namespace
Q_DECLARE_METATYPE(QVector<Step>)

class TestModeGroupBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvInitResources(); }
    void colourTable_data();
    void colourTable();
    void initialForm();
    void initialCells_data();
    void initialCells();
    void applySetting_data();
    void applySetting();
    void frames_data();
    void frames();
    void renderedColours();
    void chineseTexts();
};

void TestModeGroupBox::colourTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    const QColor table[] = {
        QColor(0, 0, 0),       QColor(0, 0, 255),     QColor(255, 0, 0),
        QColor(255, 0, 255),   QColor(0, 255, 0),     QColor(0, 255, 255),
        QColor(255, 255, 0),   QColor(255, 255, 255), QColor(0xa0, 0xa0, 0xa4),
        QColor(238, 130, 238), QColor(173, 216, 230), QColor(145, 206, 182),
        QColor(135, 206, 235), QColor(255, 255, 240), QColor(0, 0, 0, 0),
        QColor(0, 0, 0, 128),
    };
    for (int i = 0; i < 16; ++i)
        QTest::addRow("%d", i) << i << table[i];
    QTest::newRow("-1") << -1 << QColor();
    QTest::newRow("16") << 16 << QColor();
    QTest::newRow("255") << 255 << QColor();
}

void TestModeGroupBox::colourTable()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    const QColor got = colorFromIndex(index);
    QCOMPARE(got.isValid(), colour.isValid());
    if (colour.isValid())
        QCOMPARE(got.rgba(), colour.rgba());
    if (index == 15)
        QVERIFY(qAbs(got.alphaF() - 0.5) < 0.5 / 255);
}

void TestModeGroupBox::initialForm()
{
    ModeGroupBox tile;
    QCOMPARE(tile.objectName(), QStringLiteral("ModeGroupBox"));
    QCOMPARE(tile.size(), QSize(674, 484));
    QCOMPARE(tile.windowTitle(), QStringLiteral("GroupBox"));
    QVERIFY(tile.title().isEmpty());
    QCOMPARE(tile.selectedFrame(), QString());
    QCOMPARE(tile.numberFrame(), QString());

    const QVariantMap s = snapshot(tile);
    QCOMPARE(s["label_time_code.text"].toString(), QStringLiteral("00:00:00:00"));
    QCOMPARE(s["label_osd.text"].toString(), QStringLiteral("No Signal"));
    QCOMPARE(s["win_text_label.text"].toString(), QStringLiteral("1"));
    QCOMPARE(s["label_umd_char.text"].toString(), QStringLiteral("SDI 1"));
    QCOMPARE(s["label_audio_meter.text"].toString(), QString());
    QCOMPARE(s["label_audio_meter.style"].toString(), QStringLiteral("background-color:Green;"));
    for (const char *name : labelNames) {
        QVERIFY2(s[QLatin1String(name) + ".visible"].toBool(), name);
        QVERIFY2(!s[QLatin1String(name) + ".autofill"].toBool(), name);
    }

    QCOMPARE(label(tile, "win_text_label")->font().pointSize(), 18);
    QCOMPARE(label(tile, "label_umd_char")->minimumWidth(), 200);
    QCOMPARE(label(tile, "label_audio_meter")->maximumWidth(), 30);
    for (const char *name : {"label_time_code", "label_osd", "label_umd_char"})
        QCOMPARE(label(tile, name)->maximumHeight(), 20);
    for (const char *name : {"label_osd", "win_text_label", "label_umd_char"})
        QCOMPARE(label(tile, name)->alignment(), Qt::AlignCenter);

    const auto *grid = tile.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    const QMargins m = grid->contentsMargins();
    QCOMPARE(m.top(), 0);
    QCOMPARE(m.bottom(), 0);
    QCOMPARE(m.left(), tile.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &tile));
    QCOMPARE(m.right(), tile.style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &tile));
}

void TestModeGroupBox::initialCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("cell"); // column, row, column span, row span
    QTest::newRow("widget") << "widget"
                            << "ModeGroupBox" << QRect(0, 0, 2, 1);
    QTest::newRow("win_text_label") << "win_text_label"
                                    << "ModeGroupBox" << QRect(1, 1, 1, 2);
    QTest::newRow("label_audio_meter") << "label_audio_meter"
                                       << "ModeGroupBox" << QRect(0, 2, 1, 1);
    QTest::newRow("widget_2") << "widget_2"
                              << "ModeGroupBox" << QRect(0, 3, 2, 1);
    QTest::newRow("label_time_code") << "label_time_code"
                                     << "widget" << QRect(0, 0, 1, 1);
    QTest::newRow("label_osd") << "label_osd"
                               << "widget" << QRect(2, 0, 1, 1);
    QTest::newRow("label_umd_char") << "label_umd_char"
                                    << "widget_2" << QRect(1, 0, 1, 1);
}

void TestModeGroupBox::initialCells()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, cell);
    ModeGroupBox tile;
    auto *w = tile.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    QLayout *layout = w->parentWidget()->layout();
    const int index = layout->indexOf(w);
    QVERIFY(index >= 0);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QRect(column, row, columnSpan, rowSpan), cell);
    } else {
        // A row of spacers and labels: the position counts the spacers.
        QCOMPARE(index, cell.x());
    }
}

void TestModeGroupBox::applySetting_data()
{
    QTest::addColumn<QVector<Step>>("before");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Keys of snapshot() that change; the value "default" stands for a fresh tile's value.
    QTest::addColumn<QVariantMap>("changes");

    const QVariant dflt = QStringLiteral("default");
    const QString umd = QStringLiteral("label_umd_char.");
    const QString osd = QStringLiteral("label_osd.");
    const QString tc = QStringLiteral("label_time_code.");
    const QString meter = QStringLiteral("label_audio_meter.");
    const QString number = QStringLiteral("win_text_label.");
    const QColor halfBlack(0, 0, 0, 128);

    QTest::newRow("0 number text")
        << QVector<Step>{} << 0 << 5 << "7" << QVariantMap{{number + "text", "7"}};
    QTest::newRow("30 umd text") << QVector<Step>{} << 30 << 1 << "CAM 3"
                                 << QVariantMap{{umd + "text", "CAM 3"}};
    QTest::newRow("54 umd off") << QVector<Step>{} << 54 << 0 << "x"
                                << QVariantMap{{umd + "visible", false}};
    QTest::newRow("54 umd on again")
        << QVector<Step>{{54, 0}} << 54 << 2 << "x" << QVariantMap{{umd + "visible", true}};
    QTest::newRow("55 meter off") << QVector<Step>{} << 55 << 0 << "x"
                                  << QVariantMap{{meter + "visible", false}};
    QTest::newRow("55 meter on again")
        << QVector<Step>{{55, 0}} << 55 << 1 << "x" << QVariantMap{{meter + "visible", true}};
    QTest::newRow("59 umd text red")
        << QVector<Step>{} << 59 << 2 << "x" << QVariantMap{{umd + "fg", same(Qt::red)}};
    QTest::newRow("59 umd text trans") << QVector<Step>{} << 59 << 14 << "x"
                                       << QVariantMap{{umd + "fg", same(QColor(0, 0, 0, 0))}};
    QTest::newRow("59 umd text halftrans")
        << QVector<Step>{} << 59 << 15 << "x" << QVariantMap{{umd + "fg", same(halfBlack)}};
    QTest::newRow("59 umd text 16 after red")
        << QVector<Step>{{59, 2}} << 59 << 16 << "x" << QVariantMap{{umd + "fg", dflt}};
    QTest::newRow("59 umd text -1 after red")
        << QVector<Step>{{59, 2}} << 59 << -1 << "x" << QVariantMap{{umd + "fg", dflt}};
    QTest::newRow("60 umd background blue")
        << QVector<Step>{} << 60 << 1 << "x"
        << QVariantMap{{umd + "bg", same(Qt::blue)}, {umd + "autofill", true}};
    QTest::newRow("60 umd background 16 after blue")
        << QVector<Step>{{60, 1}} << 60 << 16 << "x"
        << QVariantMap{{umd + "bg", dflt}, {umd + "autofill", true}};
    QTest::newRow("61 osd text yellow")
        << QVector<Step>{} << 61 << 6 << "x" << QVariantMap{{osd + "fg", same(Qt::yellow)}};
    QTest::newRow("62 osd background gray")
        << QVector<Step>{} << 62 << 8 << "x"
        << QVariantMap{{osd + "bg", same(QColor(0xa0, 0xa0, 0xa4))}, {osd + "autofill", true}};
    QTest::newRow("62 osd background trans")
        << QVector<Step>{} << 62 << 14 << "x"
        << QVariantMap{{osd + "bg", same(QColor(0, 0, 0, 0))}, {osd + "autofill", true}};
    QTest::newRow("84 time code text light yellow")
        << QVector<Step>{} << 84 << 13 << "x"
        << QVariantMap{{tc + "fg", same(QColor(255, 255, 240))}};
    QTest::newRow("85 time code background halftrans")
        << QVector<Step>{} << 85 << 15 << "x"
        << QVariantMap{{tc + "bg", same(halfBlack)}, {tc + "autofill", true}};
    QTest::newRow("93 osd off") << QVector<Step>{} << 93 << 0 << "x"
                                << QVariantMap{{osd + "visible", false}};
    QTest::newRow("93 osd on again")
        << QVector<Step>{{93, 0}} << 93 << 1 << "x" << QVariantMap{{osd + "visible", true}};
    QTest::newRow("94 time code off")
        << QVector<Step>{} << 94 << 0 << "x" << QVariantMap{{tc + "visible", false}};
    QTest::newRow("94 time code on again")
        << QVector<Step>{{94, 0}} << 94 << 1 << "x" << QVariantMap{{tc + "visible", true}};
    QTest::newRow("63 border on") << QVector<Step>{} << 63 << 1 << "x"
                                  << QVariantMap{{"tile.frame", "white"},
                                                 {number + "frame", "white"},
                                                 {number + "bg", same(QColor(57, 60, 65))}};
    QTest::newRow("63 border off") << QVector<Step>{} << 63 << 0 << "x"
                                   << QVariantMap{{"tile.frame", "black"},
                                                  {number + "frame", "black"},
                                                  {number + "bg", same(QColor(57, 60, 65))}};
    for (int code : {1, 29, 31, 53, 56, 58, 64, 83, 86, 92, 95, 255})
        QTest::addRow("%d ignored", code) << QVector<Step>{} << code << 0 << "x" << QVariantMap{};
}

void TestModeGroupBox::applySetting()
{
    QFETCH(QVector<Step>, before);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QVariantMap, changes);

    const QVariantMap fresh = snapshot(ModeGroupBox());
    ModeGroupBox tile;
    for (const Step &step : before)
        tile.applySetting(quint8(step.code), step.value, QStringLiteral("before"));
    QVariantMap expected = snapshot(tile);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        const bool dflt = it.value().userType() == QMetaType::QString &&
                          it.value().toString() == QStringLiteral("default");
        expected[it.key()] = dflt ? fresh[it.key()] : it.value();
    }

    tile.applySetting(quint8(code), value, text);

    const QVariantMap got = snapshot(tile);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QString message;
        QDebug(&message) << it.key() << "is" << got[it.key()] << "expected" << it.value();
        QVERIFY2(got[it.key()] == it.value(), qPrintable(message));
    }
}

void TestModeGroupBox::frames_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("tileFrame");
    QTest::addColumn<QString>("numberFrame");
    QTest::newRow("selected on") << true << true << "white" << QString();
    QTest::newRow("selected off") << true << false << "none" << QString();
    QTest::newRow("number on") << false << true << QString() << "white";
    QTest::newRow("number off") << false << false << QString() << "none";
}

// A frame set on a shown tile is drawn and measured at once: a white frame
// four pixels wide round the tile or the number, the contents inside it.
void TestModeGroupBox::frames()
{
    QFETCH(bool, selected);
    QFETCH(bool, on);
    QFETCH(QString, tileFrame);
    QFETCH(QString, numberFrame);
    ModeGroupBox tile;
    tile.resize(400, 300);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QLabel *number = label(tile, "win_text_label");
    const int tileMargin = tile.contentsMargins().left();
    if (selected)
        tile.setSelectedFrame(on);
    else
        tile.setNumberFrame(on);
    QCOMPARE(tile.selectedFrame(), tileFrame);
    QCOMPARE(tile.numberFrame(), numberFrame);

    const QColor white(Qt::white);
    const QImage tileImage = render(&tile);
    const QImage numberImage = render(number);
    const QPoint tileEdge(1, tile.height() / 2);
    const QPoint numberEdge(1, number->height() / 2);
    if (selected) {
        QCOMPARE(tileImage.pixelColor(tileEdge) == white, on);
        QCOMPARE(tile.contentsMargins().left(), on ? tileMargin : tileMargin - 4);
    } else {
        QCOMPARE(numberImage.pixelColor(numberEdge), on ? white : QColor(57, 60, 65));
        QCOMPARE(tile.contentsMargins().left(), tileMargin);
    }
}

// What the labels draw under the tile's style sheets, not only what their palettes hold.
void TestModeGroupBox::renderedColours()
{
    ModeGroupBox tile;
    tile.resize(400, 300);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QLabel *umd = label(tile, "label_umd_char");

    umd->setText(QString());
    const QImage empty = render(umd);
    umd->setText(QStringLiteral("SDI 1"));
    const QImage plain = render(umd);
    QVERIFY(plain != empty);

    tile.applySetting(59, 14, QString());
    QCOMPARE(render(umd), empty); // transparent text leaves nothing

    tile.applySetting(59, 2, QString());
    const QImage red = render(umd);
    bool hasRed = false;
    for (int y = 0; y < red.height() && !hasRed; ++y)
        for (int x = 0; x < red.width() && !hasRed; ++x)
            hasRed = red.pixelColor(x, y).red() > 200 && red.pixelColor(x, y).green() < 60;
    QVERIFY(hasRed);

    tile.applySetting(59, 99, QString());
    QCOMPARE(render(umd), plain); // back to the default look

    tile.applySetting(60, 1, QString());
    QCOMPARE(render(umd).pixelColor(0, 0), QColor(Qt::blue));
}

// The form's texts go through the translator in the context ModeGroupBox; only the UMD
// text has a Chinese translation.
void TestModeGroupBox::chineseTexts()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/images/translate/lang_Chinese.qm")));
    QCoreApplication::installTranslator(&chinese);
    ModeGroupBox tile;
    QCoreApplication::removeTranslator(&chinese);

    QCOMPARE(label(tile, "label_umd_char")->text(), QStringLiteral("通道1字符"));
    QCOMPARE(label(tile, "label_time_code")->text(), QStringLiteral("00:00:00:00"));
    QCOMPARE(label(tile, "label_osd")->text(), QStringLiteral("No Signal"));
    QCOMPARE(label(tile, "win_text_label")->text(), QStringLiteral("1"));
    QCOMPARE(tile.windowTitle(), QStringLiteral("GroupBox"));
}

QTEST_MAIN(TestModeGroupBox)
#include "tst_modegroupbox.moc"
