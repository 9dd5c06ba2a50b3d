// The resource bundle: every picture at its path and pixel size, on and off
// bitmaps told apart, and both translation catalogues with their messages.

#include "resources/resources.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{

// Mode-button variants with their pixel size; each gives an "on" and an "off" bitmap.
struct ModeSize {
    // Variants are numbered from 1 within each mode, so mode and nn together identify a row, and
    // neither does so alone.
    int mode, nn, width, height;
};

// Four tests read this table: the load check, the file list, the on/off comparison and the
// comparison within a family. Its 36 rows stand for 72 files, so adding a row also means raising
// the total in bundleHoldsExactlyTheListedFiles().
const ModeSize modeSizes[] = {
    {1, 1, 70, 45},    {1, 2, 70, 45},    {1, 3, 70, 44},    {1, 4, 70, 44},    {1, 5, 70, 42},
    {1, 6, 70, 42},    {1, 7, 70, 44},    {1, 8, 70, 44},    {1, 9, 70, 42},    {1, 10, 70, 42},
    {1, 11, 70, 44},   {1, 12, 70, 44},   {1, 13, 70, 42},   {1, 14, 70, 42},   {1, 15, 70, 44},
    {1, 16, 70, 44},   {4, 1, 135, 110},  {4, 2, 135, 130},  {4, 3, 135, 110},  {6, 1, 160, 140},
    {6, 2, 160, 140},  {8, 1, 140, 65},   {8, 2, 140, 65},   {8, 3, 140, 110},  {8, 4, 140, 110},
    {9, 1, 120, 90},   {9, 2, 120, 90},   {9, 3, 120, 90},   {9, 4, 120, 90},   {10, 1, 160, 120},
    {10, 2, 160, 115}, {10, 3, 160, 115}, {11, 1, 180, 150}, {12, 1, 180, 150}, {16, 1, 180, 155},
    {16, 2, 180, 160},
};

// Style pictures have one file each, with no on or off state. The name is the bare file name; the
// tests that use it add the directory and ".png".
struct StyleSize {
    const char *name;
    int width, height;
};

// Each row adds one file to the expected bundle, where a mode row adds two.
const StyleSize styleSizes[] = {
    {"close", 128, 128}, {"min", 128, 128},    {"max", 72, 64},
    {"limit", 552, 10},  {"combox1", 108, 86}, {"combox2", 108, 86},
};

// Builds the resource path of one button bitmap. The state goes in verbatim, so "on" and "off"
// name real files, while an empty state yields a label shared by the pair.
QString modePath(const ModeSize &m, const char *state)
{
    // The variant number is padded to two digits: mode 1, nn 5 and state "on" give
    // ":/images/mode_btn/mode_1_05_on.bmp", and nn 12 stays "12".
    return QStringLiteral(":/images/mode_btn/mode_%1_%2_%3.bmp")
        .arg(m.mode)
        .arg(m.nn, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(state));
}

// The tests load the compiled catalogues from the bundle through these paths, whereas
// chineseSourceHoldsExactlyTheMessages() reads the ".ts" source from disk.
const QString chinesePath = QStringLiteral(":/images/translate/lang_Chinese.qm");
const QString englishPath = QStringLiteral(":/images/translate/lang_English.qm");

// One catalogue entry. Context and source together are the lookup key, because the same source may
// occur in two contexts with different translations.
struct Message {
    // An empty translation stands for an entry marked unfinished in the ".ts" file.
    // chineseTranslates_data() turns it into the source text as the expected result.
    QString context, source, translation; // empty translation: the source shows
};

// Every message of the Chinese catalogue with its translation.
QVector<Message> chineseMessages()
{
    // The list is built anew on each call, first the numbered LVX_Widget messages, then the fixed
    // ones, then ModeGroupBox and SetWidget. Being written out here, it is independent of both the
    // ".ts" and the ".qm" file and can be compared with either.
    QVector<Message> out;
    const QString lvx = QStringLiteral("LVX_Widget");
    // Each n gives five messages and each odd n one more, so the loop yields 16 * 5 + 8 = 88
    // entries.
    for (int n = 1; n <= 16; ++n) {
        // Some sources use the padded number and others the plain one: for n = 5 the keys are "WIN
        // 5" but "Window_05". A lookup needs the exact source text, so the two forms are not
        // interchangeable.
        const QString nn = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        out.append({lvx, QStringLiteral("WIN %1").arg(n), QStringLiteral("窗口 %1").arg(n)});
        out.append({lvx, QStringLiteral("OUT %1").arg(n), QStringLiteral("窗口 %1").arg(n)});
        // The three sources with a plain number differ in their translation too: n = 5 gives "窗口
        // 5" with a space for WIN and OUT, but "窗口5字符" without one for SDI.
        out.append({lvx, QStringLiteral("SDI %1").arg(n), QStringLiteral("窗口%1字符").arg(n)});
        out.append({lvx, QStringLiteral("Window_") + nn, QStringLiteral("窗口%1").arg(n)});
        // The SDI_01 to SDI_16 messages are in the catalogue without a translation, so the source
        // text shows even in Chinese.
        out.append({lvx, QStringLiteral("SDI_") + nn, QString()});
        // Channels come in pairs that start at an odd number: n = 5 gives "CH 05 & 06" and n = 15
        // gives "CH 15 & 16", eight pairs in all.
        if (n % 2 == 1) {
            const QString mm = QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'));
            out.append({lvx, QStringLiteral("CH %1 & %2").arg(nn, mm),
                        QStringLiteral("加嵌通道%1和%2").arg(nn, mm)});
        }
    }
    // The sources must match the catalogue character for character, including trailing spaces,
    // line breaks and the "…" sign. An empty second string marks an untranslated entry. These 87
    // pairs and the 88 from the loop make the 175 that the ".ts" test counts for this context.
    const char *const lvxPairs[][2] = {
        {"ALL AUDIO METER ON", "所有音频柱开关"},
        {"ALL UMD ON", "所有字符开关"},
        {"AUDIO", "音频"},
        {"All Windows", "所有窗口"},
        {"Audio Alarm Enable", "音频报警开关"},
        {"Audio Meter", "音频柱开关"},
        {"Audio Source From", "设置音频源"},
        {"Black", "黑色"},
        {"Blue", "蓝色"},
        {"Border Color", "边框颜色开关"},
        {"COLORS", "颜色"},
        {"CONTROLS", "控制"},
        {"Cancel", "取消"},
        {"Channel", "声音通道"},
        {"Cyan", "青色"},
        {"Format Background Text Color", "信号源背景颜色"},
        {"Format Status", "信号源开关"},
        {"Format Status Text Color", "信号源文本颜色"},
        {"Gray", "灰色"},
        {"Green", "绿色"},
        {"HalfTrans", "半透明"},
        {"LANGUAGE", "语言"},
        {"LAYOUT", "模式"},
        {"LOCK", "锁"},
        {"LightBlue", "淡蓝色"},
        {"LightCyan", "淡青色"},
        {"LightGreen", "淡绿色"},
        {"LightYellow", "淡黄色"},
        {"Load Custom1", "加载自定义配置1"},
        {"Load Custom2", "加载到自定义配置2"},
        {"Load Default", "加载默认配置"},
        {"LV4420", ""},
        {"Magenta", "洋酒红"},
        {"NULL", "空"},
        {"OFF", "关"},
        {"ON", "开"},
        {"ONE TO ONE", "矩阵一一对应"},
        {"Ok", "确定"},
        {"Output Format", "输出分辨率格式"},
        {"PICTURE", "画面"},
        {"Red", "红色"},
        {"SCANNING", "搜索"},
        {"SETTINGS", "设置"},
        {"SWITCHER", "切换"},
        {"Save To Custom1", "保存到自定义配置1"},
        {"Save To Custom2", "保存到自定义配置2"},
        {"Source", "字符源窗口"},
        {"Time Code Background Color", "时间码背景颜色"},
        {"Time Code Text Color", "时间码文本颜色"},
        {"Timecode Enable", "时间码开关"},
        {"Trans", "透明"},
        {"UMD", "字符"},
        {"UMD Background Color", "字符背景颜色"},
        {"UMD Text Color", "字符文本颜色"},
        {"UNLOCK", "未锁定"},
        {"Version:%1", "版本:%1"},
        {"Version:0.0.0.0       ", ""},
        {"VioletRed", "紫红"},
        {"White", "白色"},
        {"Windows", "窗口"},
        {"Yellow", "黄色"},
        {"Exiting Multi-viewer Mode will make Loopout return to the status you set for Switcher "
         "Mode last time. \nAre you sure? ",
         "退出多查看器模式将使循环输出恢复到上次为切换器模式设置的状态。你确定吗? "},
        {"Exiting Switcher Mode will default the Matrix to one-to-one until you return to "
         "Switcher Mode. \nAre you sure? ",
         "退出切换器模式将默认矩阵为一对一，直到您返回切换器模式。你确定吗? "},
        // The command socket could not bind.
        {"Local UDP port %1 cannot be opened: %2. Replies from the device cannot arrive; start the "
         "panel with another --local-port.",
         "无法打开本地 UDP 端口 %1：%2。设备的回复无法到达；请用其他 --local-port 启动面板。"},
        {"ADD…", "添加…"},
        {"Add a device by its IPv4 address (the search does not cross subnets)",
         "按 IPv4 地址添加设备（搜索不跨子网）"},
        {"Add a device", "添加设备"},
        {"IPv4 address of the device:", "设备的 IPv4 地址："},
        {"'%1' is not an IPv4 address (allowed: %2).", "“%1”不是 IPv4 地址（允许：%2）。"},
        {"LAN %1", "网络 %1"},
        {"serial %1", "串口 %1"},
        {"serial line (closed)", "串口（已关闭）"},
        {"online", "在线"},
        {"no answer for %1 s", "%1 秒无应答"},
        {"offline since %1", "自 %1 起离线"},
        {"Last command not sent: %1", "上一条命令未发送：%1"},
        {"command not sent: %1", "命令未发送：%1"},
        {"serial port closed: %1", "串口已关闭：%1"},
        {"The device reports layout code %1, which this panel does not know: the preview keeps the "
         "last known layout.",
         "设备报告的布局代码 %1 本面板不认识：预览保持上一个已知布局。"},
        {"Layout code %1", "布局代码 %1"},
        {"loading the factory default…", "正在加载出厂默认配置…"},
        {"loading Custom %1…", "正在加载自定义 %1…"},
        {"Load the factory default? Every setting of the device is replaced. \nAre you sure? ",
         "加载出厂默认配置？设备的所有设置都将被替换。你确定吗? "},
        {"Saved to Custom %1", "已保存到自定义 %1"},
        {"Load Custom %1? Every setting of the device is replaced by the saved one. \nAre you "
         "sure? ",
         "加载自定义 %1？设备的所有设置都将被保存的设置替换。你确定吗? "},
        {"Save the device's settings to Custom %1? What Custom %1 held is replaced. \nAre you "
         "sure? ",
         "将设备的设置保存到自定义 %1？自定义 %1 原有的内容将被替换。你确定吗? "},
        {"No answer from %1 since %2 — changes are not possible",
         "%1 自 %2 起无应答 — 无法进行更改"},
    };
    // The literals hold UTF-8 text, hence fromUtf8(); a Latin-1 conversion would garble the
    // Chinese and signs such as "…".
    for (const auto &p : lvxPairs)
        out.append({lvx, QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
    // "SDI 1" is also an LVX_Widget source, where it reads "窗口1字符". This entry exists to prove
    // that the context decides between the two.
    out.append(
        {QStringLiteral("ModeGroupBox"), QStringLiteral("SDI 1"), QStringLiteral("通道1字符")});
    // The 32 messages of the settings window. Placeholders such as %1 stay in place on both sides,
    // since they are filled in after the lookup.
    const char *const setPairs[][2] = {
        {"APPLY", "应用"},
        {"Baud Rate", "波特率"},
        {"CONNECT", "连接"},
        {"Connection Mode", "连接模式"},
        {"DHCP", "动态"},
        {"DISCONNECT", "断开连接"},
        {"Default Gateway", "默认网关"},
        {"IP Address", "IP 地址"},
        {"LAN Port", "网络"},
        {"Network", "网络模式"},
        {"SETTING", "设置"},
        {"Serial Port", "串口"},
        {"Static", "静态"},
        {"Subnet Mask", "子网掩码"},
        // Why APPLY or CONNECT did nothing.
        {"The IP address 0.0.0.0 is not a host address.", "IP 地址 0.0.0.0 不是主机地址。"},
        {"The IP address 255.255.255.255 is not a host address.",
         "IP 地址 255.255.255.255 不是主机地址。"},
        {"The IP address is a multicast address.", "IP 地址是组播地址。"},
        {"The IP address is a loopback address.", "IP 地址是环回地址。"},
        {"The subnet mask must be ones followed by zeros, such as 255.255.255.0.",
         "子网掩码必须是连续的 1 后跟 0，例如 255.255.255.0。"},
        {"The IP address is the network or broadcast address of its subnet.",
         "IP 地址是其子网的网络地址或广播地址。"},
        {"The gateway is not in the subnet of the IP address.", "网关不在 IP 地址所在的子网内。"},
        {"The gateway is the device's own address.", "网关是设备自己的地址。"},
        {"The gateway is the network or broadcast address of the subnet.",
         "网关是子网的网络地址或广播地址。"},
        {"The IP address is not of the form a.b.c.d (numbers 0-255).",
         "IP 地址不是 a.b.c.d 的形式（数字 0-255）。"},
        {"The subnet mask is not of the form a.b.c.d (numbers 0-255).",
         "子网掩码不是 a.b.c.d 的形式（数字 0-255）。"},
        {"The gateway is not of the form a.b.c.d (numbers 0-255).",
         "网关不是 a.b.c.d 的形式（数字 0-255）。"},
        {"No such serial device: %1", "没有这个串口设备：%1"},
        {"Permission denied for %1, or another program has it open: the user must be in the group "
         "that owns the device, usually dialout",
         "无权访问 %1，或者另一个程序已打开它：用户必须属于拥有该设备的组，通常是 dialout"},
        {"Cannot open %1: %2", "无法打开 %1：%2"},
        {"The serial port %1 was closed: %2", "串口 %1 已关闭：%2"},
        {"device removed", "设备已移除"},
        {"hang-up", "线路已挂断"},
    };
    // Only the context differs from the loop over lvxPairs; entries from both loops go through the
    // same tests.
    for (const auto &p : setPairs)
        out.append({QStringLiteral("SetWidget"), QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
    return out;
}

// Mean of (green - (red + blue) / 2) over the picture: how green it looks.
double greenness(const QImage &img)
{
    // A pure green pixel counts 255, any grey counts 0 and a pixel without green but with full red
    // and blue counts -255. Red 100, green 200 and blue 50 give 200 - 75 = 125.
    double sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // pixel() returns a colour whatever the storage format, so bitmaps with a colour table
            // need no conversion first.
            const QRgb c = img.pixel(x, y);
            // Dividing by 2.0 rather than 2 keeps the half when red + blue is odd.
            sum += qGreen(c) - (qRed(c) + qBlue(c)) / 2.0;
        }
    }
    // A null picture has no pixels to divide by, so callers check isNull() before they ask for a
    // mean.
    return sum / (img.width() * img.height());
}

} // namespace

// Checks the bundle in two halves, pictures and catalogues. Slots ending in _data supply the rows
// for the test of the same name, and the tables in the namespace above are what both halves
// compare against.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test and before the data functions. No test does
    // any resource setup of its own.
    void initTestCase() { lvInitResources(); }

    void pictureLoadsWithItsSize_data();
    void pictureLoadsWithItsSize();
    void bundleHoldsExactlyTheListedFiles();
    void onAndOffBitmapsDiffer_data();
    void onAndOffBitmapsDiffer();
    void familyVariantsAreDistinct();

    void chineseTranslates_data();
    void chineseTranslates();
    void chineseLeavesUnlistedTextsAlone();
    void chineseSourceHoldsExactlyTheMessages();
    void englishChangesNothing();
    void oneTranslatorSwitchesLanguage();
};

// Makes 78 rows, 6 style pictures and 72 button bitmaps. The path serves as the row name, so a
// failure names its file.
void TestResources::pictureLoadsWithItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    for (const StyleSize &s : styleSizes) {
        const QString path =
            QStringLiteral(":/images/StyleSheet/%1.png").arg(QLatin1String(s.name));
        QTest::newRow(qPrintable(path)) << path << QByteArray("png") << QSize(s.width, s.height);
    }
    for (const ModeSize &m : modeSizes) {
        // Both states share the size given in the row, so an "on" bitmap of another size than its
        // "off" partner fails here.
        for (const char *state : {"on", "off"}) {
            const QString path = modePath(m, state);
            QTest::newRow(qPrintable(path))
                << path << QByteArray("bmp") << QSize(m.width, m.height);
        }
    }
}

void TestResources::pictureLoadsWithItsSize()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    // A reader is used instead of QImage(path) because it also tells the format and the reason for
    // a failure.
    QImageReader reader(path);
    // The format must be asked for before read(): once the picture has been read, the reader may
    // have nothing left to identify and return an empty name.
    QCOMPARE(reader.format(), format);
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), size);
}

// Compares the files in the bundle with the tables in both directions, so a stray file fails as
// well as a missing one.
void TestResources::bundleHoldsExactlyTheListedFiles()
{
    QSet<QString> expected{chinesePath, englishPath};
    for (const StyleSize &s : styleSizes)
        expected.insert(QStringLiteral(":/images/StyleSheet/%1.png").arg(QLatin1String(s.name)));
    for (const ModeSize &m : modeSizes) {
        expected.insert(modePath(m, "on"));
        expected.insert(modePath(m, "off"));
    }
    // 2 catalogues, 6 style pictures and 36 * 2 button bitmaps make 80. A set drops duplicates, so
    // a row entered twice by mistake would lower the number and show up here.
    QCOMPARE(expected.size(), 80);

    QSet<QString> found;
    // Starts at ":/images", so resources outside that directory are not looked at. Directories
    // themselves are filtered out and only the files in them are listed.
    QDirIterator it(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(it.next());
    // Two differences instead of one equality: the first holds files that no table lists, the
    // second listed files that the bundle lacks, and the failing line tells which it was.
    QCOMPARE(found - expected, QSet<QString>());
    QCOMPARE(expected - found, QSet<QString>());
}

void TestResources::onAndOffBitmapsDiffer_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    // The empty state gives a row name such as ":/images/mode_btn/mode_1_05_.bmp", which stands
    // for the pair and is not opened.
    for (const ModeSize &m : modeSizes)
        QTest::newRow(qPrintable(modePath(m, ""))) << modePath(m, "on") << modePath(m, "off");
}

// The lit button must stand out: its picture is clearly greener than the idle one.
void TestResources::onAndOffBitmapsDiffer()
{
    QFETCH(QString, on);
    QFETCH(QString, off);
    const QImage onImg(on), offImg(off);
    // Checked first, because greenness() of a picture that did not load is not a usable number.
    QVERIFY(!onImg.isNull() && !offImg.isNull());
    // The margin of 30 is on the scale of greenness(): an idle picture with a mean of 5 needs a
    // lit one above 35. The message prints both means.
    QVERIFY2(greenness(onImg) > greenness(offImg) + 30,
             qPrintable(QStringLiteral("%1 vs %2").arg(greenness(onImg)).arg(greenness(offImg))));
}

// Within a family every button shows its own arrangement (or, for the single
// window, its own window number), so no two of its pictures may be equal, compared
// on the area they share.
void TestResources::familyVariantsAreDistinct()
{
    for (const ModeSize &a : modeSizes) {
        for (const ModeSize &b : modeSizes) {
            // Taking only a.nn < b.nn skips comparing a picture with itself and visits each pair
            // once. Mode 1 with 16 variants gives 16 * 15 / 2 = 120 pairs, while a mode with a
            // single variant gives none.
            if (a.mode != b.mode || a.nn >= b.nn)
                continue;
            // Pictures of different size are unequal whatever they show, which would hide a
            // repeated drawing. Variants 1 (70 x 45) and 5 (70 x 42) of mode 1 are therefore both
            // cut to 70 x 42.
            const QRect common(0, 0, qMin(a.width, b.width), qMin(a.height, b.height));
            const QImage ia = QImage(modePath(a, "off")).copy(common);
            const QImage ib = QImage(modePath(b, "off")).copy(common);
            // Two null pictures would compare equal, so a failed load is reported here and not as
            // a duplicate.
            QVERIFY(!ia.isNull() && !ib.isNull());
            QVERIFY2(ia != ib,
                     qPrintable(modePath(a, "off") + QStringLiteral(" = ") + modePath(b, "off")));
        }
    }
}

void TestResources::chineseTranslates_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    for (const Message &m : chineseMessages()) {
        // The 40-character cut only shortens the row name; the test receives the whole source.
        const QString name = m.context + QLatin1Char('/') + m.source.left(40);
        // Qt returns the source text when a message has no translation, hence the fallback for
        // empty ones.
        QTest::newRow(qPrintable(name))
            << m.context << m.source << (m.translation.isEmpty() ? m.source : m.translation);
    }
}

void TestResources::chineseTranslates()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // Each row loads its own translator, so no row depends on what another left installed.
    QTranslator tr;
    QVERIFY(tr.load(chinesePath));
    QVERIFY(QCoreApplication::installTranslator(&tr));
    const QString got = QCoreApplication::translate(qPrintable(context), qPrintable(source));
    // Removed before the comparison, because a failing QCOMPARE leaves the function at once.
    QCoreApplication::removeTranslator(&tr);
    QCOMPARE(got, expected);
}

// Texts that are not messages, and messages asked for in another context, stay as
// they are.
void TestResources::chineseLeavesUnlistedTextsAlone()
{
    QTranslator tr;
    QVERIFY(tr.load(chinesePath));
    // "SDI 17" and "WIN 0" lie just outside the range 1 to 16, "SDI 2" and "LAYOUT" exist only
    // under LVX_Widget, and the other texts are in no context of the list.
    const char *const untouched[][2] = {
        {"ModeGroupBox", "No Signal"}, {"ModeGroupBox", "00:00:00:00"}, {"LVX_Widget", "English"},
        {"LVX_Widget", "SDI 17"},      {"LVX_Widget", "WIN 0"},         {"ModeGroupBox", "SDI 2"},
        {"SetWidget", "LAYOUT"},       {"MyTimeDate", "SDI 1"},
    };
    // The translator is asked directly: it answers with an empty string for an unknown message,
    // where QCoreApplication::translate() would return the source and hide the difference.
    for (const auto &u : untouched)
        QVERIFY2(tr.translate(u[0], u[1]).isEmpty(), u[1]);
    // One source text, two contexts, two translations.
    QCOMPARE(tr.translate("LVX_Widget", "SDI 1"), QStringLiteral("窗口1字符"));
    QCOMPARE(tr.translate("ModeGroupBox", "SDI 1"), QStringLiteral("通道1字符"));
}

// The Linguist source holds exactly the catalogue's messages per context, with the
// untranslated ones marked unfinished.
void TestResources::chineseSourceHoldsExactlyTheMessages()
{
    // LV_TS_DIR has to be a string literal supplied by the build, since it is joined with the file
    // name at compile time.
    QFile file(QStringLiteral(LV_TS_DIR "/lang_Chinese.ts"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QSet<QString> inFile;
    QMap<QString, int> perContext;
    // These carry state from one element to the next: a context name applies to all messages after
    // it, and a source to the translation that follows it.
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read before readElementText(), which moves the reader on to
            // the end tag.
            const bool unfinished =
                xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString text = xml.readElementText();
            // Holds both ways: an unfinished entry with a draft text fails, and so does a finished
            // one without text.
            QVERIFY2(unfinished == text.isEmpty(), qPrintable(source));
            // The separator keeps the parts apart; without it "AB" + "C" and "A" + "BC" would give
            // the same key. The character U+001F cannot occur in an XML 1.0 text.
            const QString key = context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + text;
            // A set would swallow a repeated message silently, so repeats are caught before the
            // insert.
            QVERIFY2(!inFile.contains(key), qPrintable(source));
            inFile.insert(key);
            ++perContext[context];
        }
    }
    // The loop also ends on a syntax error, which would otherwise look like a short catalogue.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    QSet<QString> listed;
    for (const Message &m : chineseMessages())
        listed.insert(m.context + QLatin1Char('\x1f') + m.source + QLatin1Char('\x1f') +
                      m.translation);
    QCOMPARE(inFile - listed, QSet<QString>());
    QCOMPARE(listed - inFile, QSet<QString>());
    // 88 numbered messages and 87 fixed ones.
    QCOMPARE(perContext.value(QStringLiteral("LVX_Widget")), 175);
    QCOMPARE(perContext.value(QStringLiteral("ModeGroupBox")), 1);
    QCOMPARE(perContext.value(QStringLiteral("SetWidget")), 32);
}

void TestResources::englishChangesNothing()
{
    QFile file(englishPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the catalogue header: the magic number, no blocks.
    QCOMPARE(file.readAll().toHex(), QByteArray("3cb86418caef9c95cd211cbf60a1bddd"));

    QTranslator tr;
    QVERIFY(tr.load(englishPath));
    QVERIFY(tr.isEmpty());
    // Qt declines to install an empty translator; either way no text may change.
    QCoreApplication::installTranslator(&tr);
    for (const Message &m : chineseMessages()) {
        // Asks the translator itself and then the application, because the second check alone
        // would also pass for a translation identical to its source.
        QVERIFY2(tr.translate(qPrintable(m.context), qPrintable(m.source)).isEmpty(),
                 qPrintable(m.source));
        QCOMPARE(QCoreApplication::translate(qPrintable(m.context), qPrintable(m.source)),
                 m.source);
    }
    QCoreApplication::removeTranslator(&tr);
}

// The application keeps one translator and reloads it on a language switch. Qt
// reports false when installing the empty English catalogue but keeps the
// translator installed, so a later reload with Chinese takes effect.
void TestResources::oneTranslatorSwitchesLanguage()
{
    QTranslator tr;
    QVERIFY(tr.load(englishPath));
    QCoreApplication::installTranslator(&tr);
    // A lambda, so that each call looks the text up again and sees the catalogue loaded at that
    // moment.
    const auto window = [] { return QCoreApplication::translate("LVX_Widget", "Window_05"); };
    QCOMPARE(window(), QStringLiteral("Window_05"));
    // load() replaces the previous contents, and the translator stays installed, so no second
    // installTranslator() is needed.
    QVERIFY(tr.load(chinesePath));
    QCOMPARE(window(), QStringLiteral("窗口5"));
    QVERIFY(tr.load(englishPath));
    QCOMPARE(window(), QStringLiteral("Window_05"));
    QVERIFY(tr.load(chinesePath));
    // An untranslated message shows its source even while Chinese is loaded.
    QCOMPARE(QCoreApplication::translate("LVX_Widget", "LV4420"), QStringLiteral("LV4420"));
    QCoreApplication::removeTranslator(&tr);
    // Chinese is still loaded in the translator here; the English text returns because the
    // application no longer asks it.
    QCOMPARE(window(), QStringLiteral("Window_05"));
}

// QImage and QTranslator work without a display, so a QCoreApplication is enough. A test that used
// QPixmap or a widget would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
