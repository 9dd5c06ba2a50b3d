/*
 * Turns the words of a command line into a Plan: what kind of work to do, which frames to send and
 * how to follow them up. One table holds each command's name, argument names, help and builder;
 * planCommand finds the entry, checks the argument count and calls the builder, while commandsHelp
 * prints the same table. Builders parse their arguments at once and throw ArgumentError on bad
 * input, but frames are only made later, when the plan's function is called with a FrameTarget.
 * Plans therefore hold copies of parsed values and not of the words. restoreFrames writes a whole
 * device state as an ordered list of frames, which the snapshot restore command uses.
 */
#include "device/commands.h"

#include "device/salvo.h"
#include "device/text.h"
#include "link/ipv4.h"
#include "link/numbers.h"
#include "protocol/colorkinds.h"
#include "protocol/commandtable.h"
#include "protocol/frames.h"
#include "protocol/tables.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

using namespace lv;

namespace
{

using frames::PairBuilder;
using frames::ValueBuilder;

// Ends each failed parse with one message form, such as "WINDOW: '17' is out of range (allowed:
// 1-16)". `what` must read on from the quoted text. Being noreturn, it lets the parsers end in a
// call to it without a return value. The four texts go in through a single arg call, so a "%1"
// typed by the operator is not filled in as a placeholder.
[[noreturn]] void reject(const QString &name, const QString &text, const QString &what,
                         const QString &allowed)
{
    // The text is the operator's, but may hold anything: it is shown escaped.
    throw ArgumentError{
        QStringLiteral("%1: '%2' %3 (allowed: %4)").arg(name, escapedText(text), what, allowed)};
}

// Matches exactly and in lower case: "ON" or "1" is rejected, not taken as on.
bool parseOnOff(const QString &name, const QString &text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    reject(name, text, QStringLiteral("is not a state"), QStringLiteral("on, off"));
}

// Takes a colour as a number or as a name in any case. A name's place in colorNames is its code,
// so reordering that table changes what the names send.
int parseColor(const QString &name, const QString &text)
{
    // Text of digits alone goes to parseNumber, so a number that is too large is reported as out
    // of range and not as an unknown colour name.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(text).hasMatch())
        return parseNumber(name, text, commandRange(CmdUmdTextColor, 1));
    for (size_t i = 0; i < colorNames.size(); ++i) {
        if (text.compare(QLatin1String(colorNames[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    reject(name, text, QStringLiteral("is not a colour"),
           QStringLiteral("0-15 or ") + colorNameList());
}

// Accepts only codes that isLayoutModeCode knows, because the valid codes are a set and not one
// range that parseNumber could check.
int parseLayout(const QString &name, const QString &text)
{
    // Three digits at most keep toInt from overflowing. The pattern is tested first, since toInt
    // returns 0 for text it cannot read and that 0 would then be judged as a code.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    if (!digits.match(text).hasMatch() || !isLayoutModeCode(text.toInt()))
        reject(name, text, QStringLiteral("is not a layout mode"), layoutCodesText());
    return text.toInt();
}

// Serves both as the help text of output-format and as the allowed list in its error, so the two
// cannot differ.
QString formatNames()
{
    QStringList names;
    for (const OutputFormat &f : outputFormats)
        names << QLatin1String(f.name);
    return names.join(QStringLiteral(", "));
}

// Looks the name up by index but returns the table's code for it; the index itself is never sent.
int parseFormat(const QString &name, const QString &text)
{
    const int index = outputFormatByName(text.toLatin1().constData());
    if (index < 0)
        reject(name, text, QStringLiteral("is not an output format"), formatNames());
    return outputFormats[size_t(index)].code;
}

// Returns the text unchanged or throws; text that is too long is refused, never cut. The content
// check comes first, so text that is both unprintable and too long is reported for its content.
// The length counts QChars, so a character outside the basic plane counts as two.
QString parseText(const QString &name, const QString &text, int maxChars)
{
    const QString fault = textFault(text);
    if (!fault.isEmpty())
        reject(name, text, fault, QStringLiteral("at most %1 printable characters").arg(maxChars));
    if (text.size() > maxChars)
        reject(name, text, QStringLiteral("has %1 characters").arg(text.size()),
               QStringLiteral("at most %1 characters").arg(maxChars));
    return text;
}

// Makes the plan for a command with one value. The lambda copies the builder and the value,
// because it runs after the command's parsing has returned.
Plan valuePlan(ValueBuilder build, int value)
{
    Plan p;
    p.frames = [=](const FrameTarget &t) { return QVector<QByteArray>{build(t, value)}; };
    return p;
}

// As valuePlan, for two values. They reach the builder in the order given here, and the builders
// differ: windowSource takes the input before the window, the window switches take the window
// first.
Plan pairPlan(PairBuilder build, int first, int second)
{
    Plan p;
    p.frames = [=](const FrameTarget &t) { return QVector<QByteArray>{build(t, first, second)}; };
    return p;
}

// Device-wide on/off commands.
struct SwitchCommand {
    const char *name;
    ValueBuilder build;
    const char *key;
    const char *windowKey; // masters also set every window's own switch
    const char *help;
};
// The lambdas in commandTable keep references to these entries, which works because the array
// lives as long as the program.
const SwitchCommand switchCommands[] = {
    {"umd-all", frames::allUmd, "allUmd", "umd", "every UMD label on or off"},
    {"meter-all", frames::allAudioMeters, "allAudioMeters", "audioMeter",
     "every audio meter on or off"},
    {"alarm", frames::audioAlarmEnable, "audioAlarm", nullptr, "audio alarm"},
    {"border", frames::borderColor, "border", nullptr, "window borders"},
    {"format-status", frames::formatStatusEnable, "formatStatus", nullptr, "format status overlay"},
    {"timecode", frames::timeCodeEnable, "timeCode", nullptr, "time code overlay"},
    {"lock", frames::lock, "locked", nullptr, "front panel lock"},
};

// Per-window on/off commands; the master command switches every window.
struct WindowSwitchCommand {
    const char *name;
    // Selects the range that parseWindow checks the window number against, so it must be the code
    // of the command that `build` makes.
    quint8 code;
    PairBuilder build;
    const char *key;
    // Named in the error for a window out of range, so it has to be the name of an entry in
    // switchCommands.
    const char *master;
    const char *help;
};
const WindowSwitchCommand windowSwitchCommands[] = {
    {"umd", CmdUmdSwitch, frames::umdSwitch, "umd", "umd-all", "UMD label of window 1-16"},
    {"meter", CmdAudioMeterSwitch, frames::audioMeterSwitch, "audioMeter", "meter-all",
     "audio meter of window 1-16"},
};

// Window 0 is "every window" only for the colour commands; elsewhere the
// message points to the command that does reach every window.
int parseWindow(const QString &text, quint8 code, const QString &forEveryWindow)
{
    return parseNumber(QStringLiteral("WINDOW"), text, commandRange(code, 0), forEveryWindow);
}

// Returns the table's own entry, not a copy. Unlike colour names, kinds must match in case.
const ColorKind &parseColorKind(const QString &name, const QString &text)
{
    for (const ColorKind &k : colorKinds) {
        if (text == QLatin1String(k.name))
            return k;
    }
    reject(name, text, QStringLiteral("is not a colour kind"), colorKindNames());
}

// Reads FILE for both snapshots and salvos. `what` is the kind of file expected and ends up in the
// message as the allowed value.
QJsonObject readJsonObject(const QString &file, const QString &what)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ArgumentError{QStringLiteral("FILE: cannot read '%1': %2 (allowed: %3)")
                                .arg(escapedText(file), f.errorString(), what)};
    QJsonParseError parseError{};
    // Reads at most 1 MiB (1 << 20 = 1048576 bytes), which bounds the memory a wrong file can
    // take. An object cut off at that point no longer parses and is rejected below.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20), &parseError);
    if (!doc.isObject())
        throw ArgumentError{
            // A file holding a valid array fails here without a parse error, so that case gets a
            // text of its own.
            QStringLiteral("FILE: '%1' is not a JSON object: %2 (allowed: %3)")
                .arg(escapedText(file),
                     parseError.error ? parseError.errorString() : QStringLiteral("no object"),
                     what)};
    return doc.object();
}

// Two things can fail: the file may not be a JSON object, or the object may not be a device state.
// The second passes on the reason that statusFromJson gives.
StatusPayload readSnapshot(const QString &file)
{
    const QJsonObject object = readJsonObject(file, QStringLiteral("a snapshot file"));
    QString error;
    const std::optional<StatusPayload> state = statusFromJson(object, &error);
    if (!state)
        throw ArgumentError{QStringLiteral("FILE: '%1': %2").arg(escapedText(file), error)};
    return *state;
}

// The same two steps as readSnapshot, with Salvo::fromJson judging the content.
Salvo readSalvo(const QString &file)
{
    QString error;
    const std::optional<Salvo> salvo =
        Salvo::fromJson(readJsonObject(file, QStringLiteral("a salvo file")), &error);
    if (!salvo)
        throw ArgumentError{QStringLiteral("FILE: '%1': %2").arg(escapedText(file), error)};
    return *salvo;
}

// One command: its words, its arguments and what it builds.
struct CommandEntry {
    // Words are separated by one space. planCommand compares a second word only when there are
    // exactly two, so a third would never be checked.
    QString name; // one or two words
    // Separated by spaces; the number of names is the number of arguments planCommand demands. A
    // builder that reads a[2] needs three names here.
    QString args; // argument names
    QString help;
    // Called with exactly as many arguments as `args` names, so builders index without checking.
    // Throws ArgumentError when a value is bad.
    std::function<Plan(const QStringList &args)> build;
};

// The order of the add calls is the order of the help and of the allowed lists in error messages.
QVector<CommandEntry> commandTable()
{
    QVector<CommandEntry> t;
    auto add = [&t](const QString &name, const QString &args, const QString &help,
                    std::function<Plan(const QStringList &)> build) {
        t.append({name, args, help, std::move(build)});
    };
    // Makes a builder for commands that need nothing but their kind; such a plan carries no frames
    // function of its own.
    auto kind = [](Plan::Kind k) {
        return [k](const QStringList &) {
            Plan p;
            p.kind = k;
            return p;
        };
    };

    add(QStringLiteral("scan"), QString(),
        QStringLiteral("find devices; one line each: name, tab, address (--broadcast, --wait)"),
        kind(Plan::Kind::Scan));
    add(QStringLiteral("status"), QString(), QStringLiteral("read the state, print it as JSON"),
        kind(Plan::Kind::Status));
    add(QStringLiteral("layout"), QStringLiteral("CODE"),
        QStringLiteral("layout mode: ") + layoutCodesText(), [](const QStringList &a) {
            const int code = parseLayout(QStringLiteral("CODE"), a[0]);
            return valuePlan(frames::layoutMode, code);
        });
    add(QStringLiteral("route"), QStringLiteral("INPUT WINDOW"),
        QStringLiteral("show input 1-16 in window 1-16 (multi-viewer mode)"),
        [](const QStringList &a) {
            const int input =
                parseNumber(QStringLiteral("INPUT"), a[0], commandRange(CmdWindowSource, 0));
            const int window =
                parseNumber(QStringLiteral("WINDOW"), a[1], commandRange(CmdWindowSource, 1));
            // Route and switch build the same windowSource frame. The device's mode decides
            // whether the number means a window or an output, so the plan also states the mode the
            // command is meant for.
            Plan p = pairPlan(frames::windowSource, input, window);
            p.switcherMode = false;
            return p;
        });
    add(QStringLiteral("switch"), QStringLiteral("INPUT OUTPUT"),
        QStringLiteral("route input 1-16 to output 1-16 (switcher mode)"),
        [](const QStringList &a) {
            const int input =
                parseNumber(QStringLiteral("INPUT"), a[0], commandRange(CmdWindowSource, 0));
            const int output =
                parseNumber(QStringLiteral("OUTPUT"), a[1], commandRange(CmdWindowSource, 1));
            Plan p = pairPlan(frames::windowSource, input, output);
            p.switcherMode = true;
            return p;
        });
    add(QStringLiteral("one-to-one"), QString(), QStringLiteral("route input N to output N"),
        [](const QStringList &) {
            // Sets no switcherMode, unlike route and switch, so the plan keeps the default of that
            // field.
            Plan p;
            p.frames = [](const FrameTarget &t) {
                return QVector<QByteArray>{frames::oneToOne(t)};
            };
            return p;
        });
    add(QStringLiteral("work-mode"), QStringLiteral("MODE"),
        QStringLiteral("MODE: multiviewer or switcher"), [](const QStringList &a) {
            if (a[0] != QLatin1String("multiviewer") && a[0] != QLatin1String("switcher"))
                reject(QStringLiteral("MODE"), a[0], QStringLiteral("is not a work mode"),
                       QStringLiteral("multiviewer, switcher"));
            // Only two words get past the check above, so whatever is not "switcher" is
            // multiviewer. The values 0 and 1 are the ones restoreFrames uses for the same modes.
            const bool switcher = a[0] == QLatin1String("switcher");
            return valuePlan(frames::workMode, switcher ? 1 : 0);
        });
    // c must stay a reference to the table's element: the lambda captures it by reference and runs
    // long after this loop has ended. A copy made per turn would be gone by then.
    for (const WindowSwitchCommand &c : windowSwitchCommands) {
        add(QLatin1String(c.name), QStringLiteral("WINDOW STATE"), QLatin1String(c.help),
            [&c](const QStringList &a) {
                // A window out of range gets the master command as a hint, for example "(allowed:
                // 1-16; umd-all switches every window)".
                const int window = parseWindow(
                    a[0], c.code, QStringLiteral("%1 switches every window").arg(c.master));
                const bool on = parseOnOff(QStringLiteral("STATE"), a[1]);
                return pairPlan(c.build, window, on ? 1 : 0);
            });
    }
    for (const SwitchCommand &c : switchCommands) {
        add(QLatin1String(c.name), QStringLiteral("STATE"), QLatin1String(c.help),
            [&c](const QStringList &a) {
                const bool on = parseOnOff(QStringLiteral("STATE"), a[0]);
                return valuePlan(c.build, on ? 1 : 0);
            });
    }
    add(QStringLiteral("umd-text"), QStringLiteral("WINDOW TEXT"),
        QStringLiteral("UMD text of window 1-16, at most 8 characters"), [](const QStringList &a) {
            const int window =
                parseWindow(a[0], CmdUmdText,
                            QStringLiteral("one window per command; umd-all switches every "
                                           "window's label"));
            const QString text = parseText(QStringLiteral("TEXT"), a[1], MaxUmdTextChars);
            Plan p;
            p.frames = [=](const FrameTarget &t) {
                return QVector<QByteArray>{frames::umdText(t, window, text)};
            };
            return p;
        });
    add(QStringLiteral("channel"), QStringLiteral("WINDOW PAIR"),
        QStringLiteral("audio channel pair 0-7 of window 1-16"), [](const QStringList &a) {
            // The second argument of commandRange picks the value within the command: 0 is the
            // window, 1 the channel pair.
            const int window =
                parseNumber(QStringLiteral("WINDOW"), a[0], commandRange(CmdWindowAudioChannel, 0));
            const int pair =
                parseNumber(QStringLiteral("PAIR"), a[1], commandRange(CmdWindowAudioChannel, 1));
            return pairPlan(frames::windowAudioChannel, window, pair);
        });
    add(QStringLiteral("audio-source"), QStringLiteral("N"),
        QStringLiteral("audio output from window 1-16, 0 = none"), [](const QStringList &a) {
            const int source =
                parseNumber(QStringLiteral("N"), a[0], commandRange(CmdAudioSource, 0));
            return valuePlan(frames::audioSource, source);
        });
    add(QStringLiteral("color"), QStringLiteral("KIND WINDOW COLOR"),
        QStringLiteral("a colour of a window (0 = all); KIND and COLOR below"),
        [](const QStringList &a) {
            // The kind has to be parsed first, since its code selects the range for the window.
            // Arguments are checked from left to right, so the first bad one is the one reported.
            const ColorKind &k = parseColorKind(QStringLiteral("KIND"), a[0]);
            const int window = parseNumber(QStringLiteral("WINDOW"), a[1], commandRange(k.code, 0));
            const int color = parseColor(QStringLiteral("COLOR"), a[2]);
            return pairPlan(k.build, window, color);
        });
    add(QStringLiteral("output-format"), QStringLiteral("NAME"), formatNames(),
        [](const QStringList &a) {
            const int code = parseFormat(QStringLiteral("NAME"), a[0]);
            return valuePlan(frames::outputFormat, code);
        });
    add(QStringLiteral("ip static"), QStringLiteral("IP MASK GATEWAY"),
        QStringLiteral("fixed network settings"), [](const QStringList &a) {
            const quint32 ip = parseIpv4(QStringLiteral("IP"), a[0]);
            const quint32 mask = parseIpv4(QStringLiteral("MASK"), a[1]);
            const quint32 gateway = parseIpv4(QStringLiteral("GATEWAY"), a[2]);
            // Settings that cannot work would cut the device off the network.
            QString problem = staticIpProblem(ip, mask, gateway);
            // The problem arrives as a sentence of its own. Its first letter is lowered and its
            // full stop dropped so that it fits in the middle of the message below.
            if (!problem.isEmpty()) {
                problem[0] = problem[0].toLower();
                if (problem.endsWith(QLatin1Char('.')))
                    problem.chop(1);
                throw ArgumentError{
                    QStringLiteral("IP MASK GATEWAY: '%1 %2 %3' cannot work: %4 (allowed: a host "
                                   "address, a mask of leading ones, a gateway in its subnet)")
                        .arg(a[0], a[1], a[2], problem)};
            }
            QByteArray bytes;
            for (const quint32 address : {ip, mask, gateway}) {
                for (int shift = 24; shift >= 0; shift -= 8)
                    bytes.append(char((address >> shift) & 0xFF));
            }
            Plan p;
            p.frames = [=](const FrameTarget &t) {
                return QVector<QByteArray>{frames::ipConfig(t, bytes, 0)};
            };
            // The frame can change the address at which the device answers, so the plan asks for
            // no read-back. The DHCP command does the same.
            p.readBack = false;
            return p;
        });
    add(QStringLiteral("ip dhcp"), QString(), QStringLiteral("network settings from DHCP"),
        [](const QStringList &) {
            Plan p;
            p.frames = [](const FrameTarget &t) {
                // Twelve zero bytes fill the place of the three addresses, so the block is as long
                // as in the static form. The last argument tells the forms apart: 1 here, 0 for
                // fixed settings.
                return QVector<QByteArray>{frames::ipConfig(t, QByteArray(12, '\0'), 1)};
            };
            p.readBack = false;
            return p;
        });
    add(QStringLiteral("name"), QStringLiteral("TEXT"),
        QStringLiteral("device name, at most 32 characters"), [](const QStringList &a) {
            const QString name = parseText(QStringLiteral("TEXT"), a[0], MaxCustomNameChars);
            Plan p;
            p.frames = [=](const FrameTarget &t) {
                return QVector<QByteArray>{frames::customName(t, name)};
            };
            return p;
        });
    add(QStringLiteral("save-preset"), QStringLiteral("PRESET"),
        QStringLiteral("save the state as custom preset 1 or 2"), [](const QStringList &a) {
            return valuePlan(frames::saveCustom, parseNumber(QStringLiteral("PRESET"), a[0],
                                                             commandRange(CmdSaveCustom, 0)));
        });
    add(QStringLiteral("load-preset"), QStringLiteral("PRESET"),
        QStringLiteral("load custom preset 1 or 2"), [](const QStringList &a) {
            Plan p = valuePlan(frames::loadCustom, parseNumber(QStringLiteral("PRESET"), a[0],
                                                               commandRange(CmdLoadCustom, 0)));
            // The hold time comes from the command table, not from a number here. The result of
            // commandSpec is used without a check, so the table must keep an entry for this code;
            // load-default relies on the same for its own.
            p.loadingMs = commandSpec(CmdLoadCustom)->holdMs;
            return p;
        });
    add(QStringLiteral("load-default"), QString(), QStringLiteral("load the factory state"),
        [](const QStringList &) {
            Plan p;
            p.frames = [](const FrameTarget &t) {
                return QVector<QByteArray>{frames::loadDefault(t)};
            };
            p.loadingMs = commandSpec(CmdLoadDefault)->holdMs;
            return p;
        });
    add(QStringLiteral("snapshot save"), QStringLiteral("FILE"),
        QStringLiteral("read the state, write it to FILE as JSON"), [](const QStringList &a) {
            // Only notes the file name; nothing is opened or written while planning.
            Plan p;
            p.kind = Plan::Kind::SnapshotSave;
            p.file = a[0];
            return p;
        });
    add(QStringLiteral("snapshot restore"), QStringLiteral("FILE"),
        QStringLiteral("bring the device to the state in FILE, then check it"),
        [](const QStringList &a) {
            // The file is read and checked while planning, so a bad one throws before a plan
            // exists. The lambda holds its own copy of the state, and later changes to the file
            // have no effect.
            const StatusPayload state = readSnapshot(a[0]);
            Plan p;
            p.kind = Plan::Kind::SnapshotRestore;
            p.file = a[0];
            p.frames = [state](const FrameTarget &t) { return restoreFrames(t, state); };
            return p;
        });
    add(QStringLiteral("salvo take"), QStringLiteral("FILE"),
        QStringLiteral("take the routes (and mode, layout, labels) in the salvo FILE, then check "
                       "them"),
        [](const QStringList &a) {
            // Read while planning, as for a snapshot. The plan keeps its default kind, so a salvo
            // is carried out like an ordinary command with several frames, and its mode is passed
            // on from the file.
            const Salvo salvo = readSalvo(a[0]);
            Plan p;
            p.frames = [salvo](const FrameTarget &t) { return salvo.frames(t); };
            p.switcherMode = salvo.switcherMode;
            return p;
        });
    return t;
}

} // namespace

QString colorKindNames()
{
    QStringList names;
    for (const ColorKind &k : colorKinds)
        names << QLatin1String(k.name);
    return names.join(QStringLiteral(", "));
}

// Listed in the order of the codes, so the first name is colour 0.
QString colorNameList()
{
    QStringList names;
    for (const char *n : colorNames)
        names << QLatin1String(n);
    return names.join(QStringLiteral(", "));
}

int parseNumber(const QString &name, const QString &text, int lo, int hi)
{
    return parseNumber(name, text, ValueRange{lo, hi});
}

// Checks in two steps, so that "abc" is told it is not a number and 17 that it is out of range.
// The hint is added to the allowed range in the second case only.
int parseNumber(const QString &name, const QString &text, ValueRange range,
                const QString &outOfRangeHint)
{
    const QString allowed = QStringLiteral("%1-%2").arg(range.lo).arg(range.hi);
    // The limit of nine digits lies below the largest int (2147483647), so the toInt that follows
    // cannot overflow.
    if (!decimalNumber(text, 0, 999999999))
        reject(name, text, QStringLiteral("is not a number"), allowed);
    const int value = text.toInt();
    if (!range.contains(value))
        reject(name, text, QStringLiteral("is out of range"),
               outOfRangeHint.isEmpty() ? allowed
                                        : allowed + QStringLiteral("; ") + outOfRangeHint);
    return value;
}

// Turns the empty result of lv::parseIpv4 into an ArgumentError that names the argument. The
// number returned has the first part of the address in its highest byte, as the ip static command
// expects.
quint32 parseIpv4(const QString &name, const QString &text)
{
    const std::optional<quint32> address = lv::parseIpv4(text);
    if (!address)
        reject(name, text, QStringLiteral("is not an IPv4 address"), ipv4Form());
    return *address;
}

// Finds the command for the words and returns its plan, or throws ArgumentError with what would
// have been allowed. `withheld` lists first words to hide; hiding "ip" removes both ip static and
// ip dhcp.
Plan planCommand(const QStringList &words, const QStringList &withheld)
{
    // Built at the first call and kept, so the plans' builders and their references into the
    // switch tables stay usable for later calls.
    static const QVector<CommandEntry> table = commandTable();
    if (words.isEmpty())
        throw ArgumentError{QStringLiteral("COMMAND: missing (see --help)")};

    // Both lists only feed the error messages after the loop: the first words on offer, and the
    // second words that go with the first word given.
    QStringList known;
    QStringList subcommands;
    for (const CommandEntry &c : table) {
        const QStringList nameWords = c.name.split(QLatin1Char(' '));
        // Skipped before it is noted in `known`, so a withheld command is reported as unknown and
        // is not offered in the list either.
        if (withheld.contains(nameWords[0]))
            continue;
        // Commands of two words share their first, so "snapshot" is listed once for its two
        // entries.
        if (!known.contains(nameWords[0]))
            known << nameWords[0];
        if (nameWords[0] != words[0])
            continue;
        // The second word is noted before it is compared, so that when none matches the message
        // can list them all.
        if (nameWords.size() == 2) {
            subcommands << nameWords[1];
            if (words.size() < 2 || words[1] != nameWords[1])
                continue;
        }
        const QStringList args = words.mid(nameWords.size());
        // Splitting an empty string would otherwise give one empty name, and a command without
        // arguments would demand one.
        const QStringList argNames = c.args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString usage = (c.name + QLatin1Char(' ') + c.args).trimmed();
        // The number of arguments given is also the index of the first missing name: "route 3"
        // gives "WINDOW: missing (usage: route INPUT WINDOW)".
        if (args.size() < argNames.size())
            throw ArgumentError{
                QStringLiteral("%1: missing (usage: %2)").arg(argNames[args.size()], usage)};
        // By the same reckoning this index is the first argument too many: "one-to-one 5"
        // complains about '5'.
        if (args.size() > argNames.size())
            throw ArgumentError{QStringLiteral("'%1': unexpected argument (usage: %2)")
                                    .arg(escapedText(args[argNames.size()]), usage)};
        return c.build(args);
    }
    // Reached with entries only if the first word was right and the second was not: "ip" alone
    // gives "ip: missing (allowed: static, dhcp)". The first word needs no escaping here, since it
    // equals a name from the table.
    if (!subcommands.isEmpty()) {
        const QString what = words.size() < 2
                                 ? QStringLiteral("missing")
                                 : QStringLiteral("'%1' is unknown").arg(escapedText(words[1]));
        throw ArgumentError{QStringLiteral("%1: %2 (allowed: %3)")
                                .arg(words[0], what, subcommands.join(QStringLiteral(", ")))};
    }
    throw ArgumentError{QStringLiteral("COMMAND: '%1' is unknown (allowed: %2)")
                            .arg(escapedText(words[0]), known.join(QStringLiteral(", ")))};
}

QString commandsHelp()
{
    static const QVector<CommandEntry> table = commandTable();
    QString out = QStringLiteral("Commands:\n");
    for (const CommandEntry &c : table) {
        const QString usage = (c.name + QLatin1Char(' ') + c.args).trimmed();
        // The width of -30 pads the usage on the right to 30 characters, which lines up the help;
        // a longer usage is not cut.
        out += QStringLiteral("  %1  %2\n").arg(usage, -30).arg(c.help);
    }
    return out;
}

// Builds the frames without sending them; they must go out in this order, because later ones
// depend on or correct earlier ones. There are 111 frames besides the colours, and each colour
// kind adds 1 or 16. The values are taken from the state as they are, without a range check here.
QVector<QByteArray> restoreFrames(const FrameTarget &t, const StatusPayload &s)
{
    QVector<QByteArray> out;
    // A locked device refuses changes: unlock first, lock (if the snapshot
    // says so) at the very end.
    out << frames::lock(t, 0);
    // The route command sets windows in multi-viewer mode and outputs in
    // switcher mode: each set is sent in its mode, then the mode is restored.
    out << frames::workMode(t, 0);
    // The arrays count from 0 and the device from 1: element 0 is window 1. The source is passed
    // on unchanged, so it must already be numbered as the INPUT of the route command.
    for (int n = 0; n < 16; ++n)
        out << frames::windowSource(t, s.windows[size_t(n)].source, n + 1);
    out << frames::workMode(t, 1);
    for (int n = 0; n < 16; ++n)
        out << frames::windowSource(t, s.switcherSource[size_t(n)], n + 1);
    out << frames::workMode(t, s.switcherMode ? 1 : 0);

    out << frames::layoutMode(t, s.layoutModeCode);
    out << frames::outputFormat(t, s.outputFormatCode);
    out << frames::audioSource(t, s.audioSource);
    // Masters first: they set every window's switch, which the windows' own
    // values then correct.
    out << frames::allUmd(t, s.allUmd);
    out << frames::allAudioMeters(t, s.allAudioMeters);
    for (int n = 0; n < 16; ++n) {
        const WindowStatus &w = s.windows[size_t(n)];
        out << frames::umdSwitch(t, n + 1, w.umd);
        out << frames::audioMeterSwitch(t, n + 1, w.audioMeter);
        out << frames::windowAudioChannel(t, n + 1, w.channelPair);
        out << frames::umdText(t, n + 1, w.umdText);
    }
    // One frame for all windows when they share a colour.
    for (const ColorKind &k : colorKinds) {
        // k.field is a pointer to a member of WindowStatus, so one loop serves every colour kind
        // in the table.
        const quint8 first = s.windows[0].*(k.field);
        const bool same = std::all_of(s.windows.begin(), s.windows.end(),
                                      [&](const WindowStatus &w) { return w.*(k.field) == first; });
        if (same) {
            // Window 0 means all windows for the colour commands. If all 16 have colour 7, one
            // frame is enough; if a single window differs, 16 frames are sent, one for each
            // window.
            out << k.build(t, 0, first);
            continue;
        }
        for (int n = 0; n < 16; ++n)
            out << k.build(t, n + 1, s.windows[size_t(n)].*(k.field));
    }
    out << frames::audioAlarmEnable(t, s.audioAlarm);
    out << frames::borderColor(t, s.border);
    out << frames::formatStatusEnable(t, s.formatStatus);
    out << frames::timeCodeEnable(t, s.timeCode);
    out << frames::customName(t, s.deviceName);
    // Has to stay last: any change sent after a lock would be refused.
    out << frames::lock(t, s.locked);
    return out;
}
