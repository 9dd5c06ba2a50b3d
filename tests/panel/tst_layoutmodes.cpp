// Layout-mode buttons and page buttons: a mode click arranges the preview at
// once and sends the mode; the page buttons follow the working-mode rule, ask
// before a click changes the device's working mode, and never ask or send for
// a status reply. Frames are captured by a fake device on 127.0.0.1.

#include "link/frame.h"
#include "panel/appcontext.h"
#include "panel/lvx_widget.h"
#include "protocol/lvx4420workdata.h"
#include "resources/resources.h"
#include "support/fakedevice.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>

// Reaches the status-reply flag and the page state of the window.
class PanelTestAccess
{
public:
    // What the status reply does with the device's working-mode bit.
    static void applyWorkModeFromStatus(LVX_Widget &w, int mode)
    {
        w.applyingStatus = true;
        w.btnGrp_clicked(uint8_t(mode));
        w.applyingStatus = false;
    }
    static int currentPage(const LVX_Widget &w) { return w.currentPage; }
    static void forgetPage(LVX_Widget &w) { w.currentPage = -1; }
};

namespace
{

constexpr int LayoutCode = 0x33;
constexpr int WorkModeCode = 0x62;

QString pageButtonName(int page)
{
    static const char *const names[] = {"btn_layout", "btn_switcher", "btn_umd_overlay",
                                        "btn_audio",  "btn_colors",   "btn_controls"};
    return QLatin1String(names[page]);
}

struct Panel {
    FakeDevice device;
    LVX_Widget w{nullptr, device.endpoints()};

    Panel()
    {
        w.findChild<LVX4420_workdata *>()->setTarget(QStringLiteral("127.0.0.1"), 0xA1, 0xFF);
        w.showWorkArea(true);
    }
    QPushButton *button(const QString &name) { return w.findChild<QPushButton *>(name); }
    int pageShown()
    {
        return w.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex();
    }

    // Sends a layout mode and waits for it: every frame sent before it has
    // arrived by then.
    void sync()
    {
        const int before = device.frames().size();
        button(QStringLiteral("btn_win4_1"))->click();
        QVERIFY(device.waitForFrames(before + 1));
    }
};

// Answers the working-mode question, if one is asked, from inside its modal loop.
struct Answerer {
    bool asked = false;
    QString question;
    QStringList buttons;

    void arm(bool yes)
    {
        QTimer::singleShot(0, [this, yes] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String("workModeQuestion"))
                return;
            asked = true;
            question = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            box->findChild<QPushButton *>(yes ? QStringLiteral("btn_work_mode_yes")
                                              : QStringLiteral("btn_work_mode_no"))
                ->click();
        });
    }
};

const QString EnterSwitcherQuestion =
    QStringLiteral("Exiting Multi-viewer Mode will make Loopout return to the status you set for "
                   "Switcher Mode last time. \nAre you sure? ");
const QString LeaveSwitcherQuestion =
    QStringLiteral("Exiting Switcher Mode will default the Matrix to one-to-one until you "
                   "return to Switcher Mode. \nAre you sure? ");

} // namespace

class LayoutModesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Panel> shared;

private slots:
    void initTestCase()
    {
        lvInitResources();
        shared = std::make_unique<Panel>();
        QVERIFY(shared->device.isListening());
    }
    void cleanupTestCase() { shared.reset(); }

    // Every mode button: the click lights it alone and shows a tile set at
    // once, then the mode goes to the device, in click order.
    void modeButtonsSendAndShow()
    {
        struct Family {
            int windows, first, last;
        };
        const Family families[] = {{1, 1, 16},     {4, 40, 42},    {6, 60, 61},
                                   {8, 80, 83},    {9, 90, 93},    {10, 100, 102},
                                   {11, 111, 111}, {12, 121, 121}, {16, 160, 161}};
        Panel &p = *shared;
        auto *preview = p.w.findChild<QGroupBox *>(QStringLiteral("groupBox_mode"));
        p.device.clearFrames();
        QList<int> sent;
        for (const Family &family : families) {
            for (int code = family.first; code <= family.last; ++code) {
                const QString name =
                    QStringLiteral("btn_win%1_%2").arg(family.windows).arg(code - family.first + 1);
                p.button(name)->click();
                sent << code;
                QStringList lit;
                for (QPushButton *b : p.w.findChildren<QPushButton *>()) {
                    if (b->styleSheet().contains(QLatin1String("_on.bmp")))
                        lit << b->objectName();
                }
                QCOMPARE(lit, QStringList{name});
                int shownTiles = 0;
                for (QWidget *child :
                     preview->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                    shownTiles += !child->isHidden() && child->inherits("ModeGroupBox");
                QCOMPARE(shownTiles, family.windows);
            }
        }
        // The line is paced: clicks faster than it merge into the newest one.
        // The first click leaves at once, the last one arrives, and nothing
        // arrives out of click order.
        QTRY_COMPARE(int(p.device.state().status().layoutModeCode), 161);
        QList<int> received;
        for (const QByteArray &frame : p.device.framesWithCode(LayoutCode))
            received << uchar(frame.at(lv::BodyOffset));
        QVERIFY(!received.isEmpty());
        QCOMPARE(received.first(), sent.first());
        QCOMPARE(received.last(), sent.last());
        int at = 0;
        for (const int code : received) {
            at = int(sent.indexOf(code, at));
            QVERIFY2(at >= 0, "a layout arrived out of click order");
        }
    }

    void pageRule_data()
    {
        QTest::addColumn<int>("previous"); // -1: no page chosen yet
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("status"); // the status reply selects the page
        QTest::addColumn<bool>("yes");    // the answer, if asked
        QTest::addColumn<int>("pageShown");
        QTest::addColumn<int>("modeSent"); // -1: no working-mode frame
        QTest::addColumn<QString>("question");

        const QString none;
        const QString enter = EnterSwitcherQuestion, leave = LeaveSwitcherQuestion;
        // Operator clicks.
        QTest::newRow("first click SWITCHER") << -1 << 1 << false << true << 1 << -1 << none;
        QTest::newRow("first click UMD") << -1 << 2 << false << true << 2 << -1 << none;
        QTest::newRow("LAYOUT to SWITCHER, yes") << 0 << 1 << false << true << 1 << 1 << enter;
        QTest::newRow("LAYOUT to SWITCHER, no") << 0 << 1 << false << false << 0 << -1 << enter;
        QTest::newRow("COLORS to SWITCHER, yes") << 4 << 1 << false << true << 1 << 1 << enter;
        QTest::newRow("SWITCHER to UMD, yes") << 1 << 2 << false << true << 2 << 0 << leave;
        QTest::newRow("SWITCHER to LAYOUT, no") << 1 << 0 << false << false << 1 << -1 << leave;
        QTest::newRow("LAYOUT to AUDIO") << 0 << 3 << false << true << 3 << -1 << none;
        QTest::newRow("COLORS to CONTROLS") << 4 << 5 << false << true << 5 << -1 << none;
        QTest::newRow("SWITCHER again") << 1 << 1 << false << true << 1 << -1 << none;
        // Status replies: never ask, never send.
        QTest::newRow("reply switcher, none chosen") << -1 << 1 << true << true << 1 << -1 << none;
        QTest::newRow("reply multi-viewer, none chosen")
            << -1 << 0 << true << true << 0 << -1 << none;
        QTest::newRow("reply switcher on LAYOUT") << 0 << 1 << true << true << 0 << -1 << none;
        QTest::newRow("reply multi-viewer on SWITCHER")
            << 1 << 0 << true << true << 1 << -1 << none;
        QTest::newRow("reply multi-viewer on COLORS") << 4 << 0 << true << true << 0 << -1 << none;
        QTest::newRow("reply switcher on SWITCHER") << 1 << 1 << true << true << 1 << -1 << none;
    }
    void pageRule()
    {
        QFETCH(int, previous);
        QFETCH(int, clicked);
        QFETCH(bool, status);
        QFETCH(bool, yes);
        QFETCH(int, pageShown);
        QFETCH(int, modeSent);
        QFETCH(QString, question);

        Panel &p = *shared;
        PanelTestAccess::forgetPage(p.w);
        if (previous >= 0)
            p.button(pageButtonName(previous))->click(); // the first choice sends nothing
        p.sync();
        p.device.clearFrames();

        Answerer answerer;
        answerer.arm(yes);
        if (status)
            PanelTestAccess::applyWorkModeFromStatus(p.w, clicked);
        else
            p.button(pageButtonName(clicked))->click();
        p.sync();

        QCOMPARE(answerer.asked, !question.isEmpty());
        QCOMPARE(answerer.question, question);
        QCOMPARE(p.pageShown(), pageShown);
        QCOMPARE(PanelTestAccess::currentPage(p.w), pageShown);
        const QString green = lvstyle::greenButton();
        for (int page = 0; page < 6; ++page)
            QCOMPARE(p.button(pageButtonName(page))->styleSheet() == green, page == pageShown);

        const QList<QByteArray> modeFrames = p.device.framesWithCode(WorkModeCode);
        if (modeSent < 0) {
            QVERIFY(modeFrames.isEmpty());
        } else {
            QCOMPARE(modeFrames.size(), 1);
            QCOMPARE(int(uchar(modeFrames[0].at(lv::BodyOffset))), modeSent);
            QCOMPARE(int(p.device.state().status().switcherMode), modeSent);
        }
    }

    // In Chinese the question and its two buttons come from the catalogue.
    void questionTranslated()
    {
        QTranslator &translator = lvTranslator();
        QVERIFY(translator.load(QLatin1String(lvChineseCatalogue)));
        QCoreApplication::installTranslator(&translator);
        Panel &p = *shared;
        PanelTestAccess::forgetPage(p.w);
        p.button(QStringLiteral("btn_layout"))->click();
        Answerer answerer;
        answerer.arm(false);
        p.button(QStringLiteral("btn_switcher"))->click();
        QCoreApplication::removeTranslator(&translator);

        QVERIFY(answerer.asked);
        QCOMPARE(answerer.question,
                 QStringLiteral(
                     "退出多查看器模式将使循环输出恢复到上次为切换器模式设置的状态。你确定吗? "));
        QCOMPARE(answerer.buttons.size(), 2);
        QVERIFY(answerer.buttons.contains(QStringLiteral("确定")));
        QVERIFY(answerer.buttons.contains(QStringLiteral("取消")));
        QCOMPARE(p.pageShown(), 0);
    }
};

QTEST_MAIN(LayoutModesTest)
#include "tst_layoutmodes.moc"
