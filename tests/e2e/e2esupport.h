#pragma once
// Shared pieces of the end-to-end tests: the simulator and the controller as
// processes, the control panel built by the program's own start-up code, and
// the operator's gestures on the panel, found by object names.

#include "link/endpoints.h"

#include "support/gestures.h"
#include "support/jsonpath.h"
#include "support/process.h"
#include "support/simulator.h"
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

class LVX_Widget;
class QWidget;
class SetWidget;

namespace e2e
{

// The simulator built with these tests (support/simulator.h).
class Simulator : public SimProcess
{
public:
    Simulator() : SimProcess(QStringLiteral(SIM_PATH)) {}
};

using CtlResult = ProcessResult;

// Runs lv4420ctl (after `prefix`, if any) and waits at most 20 s for it.
CtlResult runCtl(const QStringList &arguments, const QStringList &prefix = {});
// The device's state as the controller reads it over UDP from address:port;
// an empty object when it does not answer.
QJsonObject deviceState(quint16 port, const QString &address = QStringLiteral("127.0.0.1"));
// Reads the state until `path` holds `expected` (at most a few tries, 3 s);
// returns the last value read.
QJsonValue waitForValue(quint16 port, const QString &path, const QJsonValue &expected,
                        const QString &address = QStringLiteral("127.0.0.1"));

// Endpoints that reach a device on 127.0.0.1 at `port` from a free local port.
LinkEndpoints loopbackTo(quint16 port);

// Quiets the per-frame debug lines so that test output stays readable.
void dropFrameLines();
// The panel built as lv4420-panel builds it, in English.
std::unique_ptr<LVX_Widget> startPanel(const LinkEndpoints &endpoints);
SetWidget *settingsWindow();

// Operator gestures beside those of support/gestures.h (click, choose).
void enterText(QWidget &window, const QString &name, const QString &text);
// Answers the next modal question with its accepting button.
void acceptNextQuestion();

// SETTINGS -> "Serial Port" -> path typed -> CONNECT. True when the port opened.
bool connectSerial(LVX_Widget &panel, const QString &path);
// SCANNING, then waits until the device list holds `item` and the read-all
// reply that follows has been applied (window 1's UMD field shows `umd1`).
bool scanAndRead(LVX_Widget &panel, const QString &item, const QString &umd1);
// The panel has written everything it queued on the serial port.
bool serialFlushed();

// Compares every page of the panel with the device's state as the
// controller reports it; the first difference as text, empty when none.
QString differences(LVX_Widget &panel, const QJsonObject &state);

// Whether a switch-like button shows "on" (green).
bool isGreen(QWidget &window, const QString &name);

} // namespace e2e
