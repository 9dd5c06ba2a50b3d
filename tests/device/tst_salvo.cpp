// Salvo files and bodies: what is read, what is refused with which message,
// and the order of the frames a salvo sends.

#include "device/salvo.h"
#include "link/frame.h"
#include "protocol/commandtable.h"

#include <QJsonDocument>
#include <QtTest>

// The two table tests take one file or name per row; framesInOrder looks at a single salvo and the
// frames it turns into.
class TestSalvo : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void framesInOrder();
    void names_data();
    void names();
};

// A text in the second column is the beginning of the expected message, not the whole of it,
// because read() compares with startsWith.
void TestSalvo::read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: accepted, and written back the same

    // Uses both ends of the range, 1 and 16, as output and as input.
    QTest::newRow("routes")
        << QByteArray(R"({"routes":[{"output":1,"input":16},{"output":16,"input":1}]})")
        << QString();
    QTest::newRow("all parts")
        << QByteArray(R"({"mode":"switcher","layout":92,"routes":[{"output":2,"input":3}],)"
                      R"("labels":[{"window":1,"text":"CAM 1"}]})")
        << QString();
    // An accepted row must come back from toJson unchanged, which is why the empty routes list is
    // written out here.
    QTest::newRow("layout alone") << QByteArray(R"({"layout":40,"routes":[]})") << QString();
    QTest::newRow("nothing") << QByteArray(R"({"routes":[]})") << QStringLiteral("nothing to take");
    // A misspelt key next to a good one refuses the whole file, so a part cannot be left out
    // without notice.
    QTest::newRow("unknown key") << QByteArray(R"({"routes":[],"route":[]})")
                                 << QStringLiteral("'route': unknown key");
    QTest::newRow("output 0") << QByteArray(R"({"routes":[{"output":0,"input":1}]})")
                              << QStringLiteral("routes[0]: output and input are 1-16");
    // A fraction is refused, not rounded to 1 or 2, and in the next row the text "2" is not
    // converted to a number.
    QTest::newRow("input 1.5") << QByteArray(R"({"routes":[{"output":1,"input":1.5}]})")
                               << QStringLiteral("routes[0]: output and input are 1-16");
    QTest::newRow("input as text") << QByteArray(R"({"routes":[{"output":1,"input":"2"}]})")
                                   << QStringLiteral("routes[0]: output and input are 1-16");
    QTest::newRow("extra field") << QByteArray(R"({"routes":[{"output":1,"input":2,"x":1}]})")
                                 << QStringLiteral("routes[0]: not {\"output\", \"input\"}");
    // The index in the message counts from 0 and points at the second mention, the route that
    // repeats output 4.
    QTest::newRow("output twice")
        << QByteArray(R"({"routes":[{"output":4,"input":1},{"output":4,"input":2}]})")
        << QStringLiteral("routes[1]: output 4 is named twice");
    QTest::newRow("routes not a list")
        << QByteArray(R"({"routes":{"output":1}})") << QStringLiteral("routes: not a list");
    QTest::newRow("layout 93x") << QByteArray(R"({"layout":"93"})")
                                << QStringLiteral("layout: not a layout mode");
    // A number this time, but one that is not a layout mode; it gets the same message as the
    // quoted number above.
    QTest::newRow("no such layout")
        << QByteArray(R"({"layout":200})") << QStringLiteral("layout: not a layout mode");
    QTest::newRow("mode") << QByteArray(R"({"mode":"router"})")
                          << QStringLiteral("mode: not a work mode");
    // Nine characters, one over the limit.
    QTest::newRow("label too long") << QByteArray(R"({"labels":[{"window":1,"text":"123456789"}]})")
                                    << QStringLiteral("labels[0]: window is 1-16, text at most 8");
    // The raw string passes the escape on to the JSON parser, which turns it into a control
    // character. The label is only three characters long, so the length is not what refuses it.
    QTest::newRow("label control") << QByteArray(R"({"labels":[{"window":1,"text":"a\u001bb"}]})")
                                   << QStringLiteral("labels[0]: window is 1-16, text at most 8");
}

void TestSalvo::read()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // Text that does not parse would give an empty object here, so a slip in a row's JSON shows up
    // as a different message from the one expected.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QString problem;
    const std::optional<Salvo> salvo = Salvo::fromJson(object, &problem);
    if (error.isEmpty()) {
        QVERIFY2(salvo, qPrintable(problem));
        // Compares the objects, not their text, so the order of the keys and the spacing do not
        // matter.
        QCOMPARE(salvo->toJson(), object);
    } else {
        QVERIFY(!salvo);
        QVERIFY2(problem.startsWith(error), qPrintable(problem));
    }
}

// The JSON names the parts in the reverse of the sending order, so the expected order has to come
// from the salvo and not from the file.
void TestSalvo::framesInOrder()
{
    QString problem;
    const std::optional<Salvo> salvo = Salvo::fromJson(
        QJsonDocument::fromJson(R"({"labels":[{"window":3,"text":"A"}],"routes":[{"output":2,)"
                                R"("input":9}],"layout":92,"mode":"multiviewer"})")
            .object(),
        &problem);
    QVERIFY2(salvo, qPrintable(problem));
    const lv::FrameTarget target;
    const QVector<QByteArray> frames = salvo->frames(target);
    // The mode goes first because it decides whether a route sets a window or an output.
    // "multiviewer" becomes 0, and the route's output 2 and input 9 are passed as 9, 2, since
    // windowSource takes the input first.
    QCOMPARE(frames, (QVector<QByteArray>{lv::frames::workMode(target, 0),
                                          lv::frames::layoutMode(target, 92),
                                          lv::frames::windowSource(target, 9, 2),
                                          lv::frames::umdText(target, 3, QStringLiteral("A"))}));
}

// Covers the length limit from both sides, 32 taken and 33 refused, and the characters that would
// matter in a path or a URL.
void TestSalvo::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain") << QStringLiteral("news-1_a.b") << true;
    QTest::newRow("32") << QString(32, QLatin1Char('x')) << true;
    QTest::newRow("33") << QString(33, QLatin1Char('x')) << false;
    QTest::newRow("empty") << QString() << false;
    // A dot is refused in first place but taken inside a name, as the "plain" row shows.
    QTest::newRow("dot first") << QStringLiteral(".news") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("percent") << QStringLiteral("a%20b") << false;
    QTest::newRow("space") << QStringLiteral("a b") << false;
}

void TestSalvo::names()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QCOMPARE(isSalvoName(name), taken);
}

QTEST_GUILESS_MAIN(TestSalvo)
#include "tst_salvo.moc"
