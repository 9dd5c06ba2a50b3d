#pragma once

#include "link/endpoints.h"
#include "protocol/statuspayload.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class DeviceConnection;
class FourScren;
class LinkMonitor;
class LVX4420_workdata;
class ModeGroupBox;
class QButtonGroup;
class QComboBox;
class QLabel;
class QScrollArea;
class QLineEdit;
class QResizeEvent;
class QTimer;
class SetWidget;
class Ui_LVX_Widget;

// The control panel's main window: device bar, preview of the device's screen
// layout and the six setting pages. It owns the discovery link (scanLink), the
// protocol object every command goes through (workData) and the connection
// settings window (settingsPanel).
class HeldComboIndexes;
class QComboBox;

class LVX_Widget : public QWidget
{
    Q_OBJECT

public:
    explicit LVX_Widget(QWidget *parent = nullptr, const LinkEndpoints &endpoints = {});
    ~LVX_Widget() override;

    // Places the window within `available` (a screen's available area); on
    // a smaller area the window takes its size and the work area scrolls.
    void placeOnScreen(const QRect &available);

    // Pause that keeps the event loop running for the whole of `milliseconds`;
    // the thread sleeps while no event is pending.
    void waitProcessingEvents(int milliseconds);

    // Clears and refills every item list of the work area in the current
    // language, with sending suppressed; wires the source selectors the first time.
    void fillComboBoxes();

    // Layout modes and preview.
    void showLayoutMode(int code);
    void buildPreview();
    void hideAllTiles();
    void setTileAttribute(int code, int window, int value, const QString &text = QString());
    void resetModeButtons();
    void resetPageButtons();

    // Device bar.
    void showWorkArea(bool show);
    void showLockState(bool locked);
    void showDeviceName(const QString &name);
    void selectLanguageItem(const QString &value);

    // UMD, audio, colours and controls state shared with the status reply.
    void setWindowUmd(int window, bool on);
    void setAllUmd(bool on);
    void showWindowUmdText(int window, const QString &text);
    void setWindowAudioMeter(int window, bool on);
    void setAllAudioMeters(bool on);
    void setAudioAlarm(bool on);
    void setAllFormatStatus(bool on);
    void setAllTimeCode(bool on);
    void showOutputFormat(int code);

    // Receivers wired with member-function connections.
    void onStatusData(QByteArray frame);
    void onDeviceTableChanged();
    void setInterface(uchar mode);
    void onApplyIP(int network, QString ip, QString subnetMask, QString defaultGateway);
    void onSourceComboChanged(int index);

    uchar interfaceSelector() const { return cInterface; }

    // Link state (linkstate.cpp): the heartbeat that keeps reading the chosen
    // device, and the label that says whether it answers and where commands go.
    // A negative interval takes the medium's default, 0 turns it off (the
    // default for a window built without the program's start-up).
    void setHeartbeatInterval(int milliseconds);
    LinkMonitor *linkMonitor() const { return monitor; }

    // Start-up contact (devicebar.cpp): reads the device chosen in an earlier
    // run, if one was stored, and lists and chooses it when it answers;
    // returns false when none is stored. scanAtStart searches once and
    // chooses the device when exactly one answers.
    bool contactRememberedDevice();
    void scanAtStart();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // Declaration order is the slot order of the meta-object.
    void btnGrp_clicked(uint8_t idx);
    void btnGrpWinAllMode_clicked(uint8_t idx);
    void btnGrpWin1Mode_clicked(uint8_t idx);
    void btnGrpWin4Mode_clicked(uint8_t idx);
    void btnGrpWin6Mode_clicked(uint8_t idx);
    void btnGrpWin8Mode_clicked(uint8_t idx);
    void btnGrpWin9Mode_clicked(uint8_t idx);
    void btnGrpWin10Mode_clicked(uint8_t idx);
    void btnGrpWin11Mode_clicked(uint8_t idx);
    void btnGrpWin12Mode_clicked(uint8_t idx);
    void btnGrpWin16Mode_clicked(uint8_t idx);
    void on_btn_scan_clicked();
    void on_comboBox_devName_currentIndexChanged(int index);
    void on_comboBox_select_win_currentIndexChanged(int index);
    void on_btn_all_umd_on_clicked();
    void on_btn_sdi1_clicked();
    void on_btn_sdi2_clicked();
    void on_btn_sdi3_clicked();
    void on_btn_sdi4_clicked();
    void on_btn_sdi5_clicked();
    void on_btn_sdi6_clicked();
    void on_btn_sdi7_clicked();
    void on_btn_sdi8_clicked();
    void on_btn_sdi9_clicked();
    void on_btn_sdi10_clicked();
    void on_btn_sdi11_clicked();
    void on_btn_sdi12_clicked();
    void on_btn_sdi13_clicked();
    void on_btn_sdi14_clicked();
    void on_btn_sdi15_clicked();
    void on_btn_sdi16_clicked();
    void on_lineEdit_sdi1_editingFinished();
    void on_lineEdit_sdi2_editingFinished();
    void on_lineEdit_sdi3_editingFinished();
    void on_lineEdit_sdi4_editingFinished();
    void on_lineEdit_sdi5_editingFinished();
    void on_lineEdit_sdi6_editingFinished();
    void on_lineEdit_sdi7_editingFinished();
    void on_lineEdit_sdi8_editingFinished();
    void on_lineEdit_sdi9_editingFinished();
    void on_lineEdit_sdi10_editingFinished();
    void on_lineEdit_sdi11_editingFinished();
    void on_lineEdit_sdi12_editingFinished();
    void on_lineEdit_sdi13_editingFinished();
    void on_lineEdit_sdi14_editingFinished();
    void on_lineEdit_sdi15_editingFinished();
    void on_lineEdit_sdi16_editingFinished();
    void on_comboBox_audio_source_from_activated(int index);
    void on_radioButton_audio_meter_on_clicked();
    void on_radioButton_audio_meter_off_clicked();
    void on_comboBox_channel_activated(int index);
    void on_btn_all_audio_meter_on_clicked();
    void on_comboBox_umd_text_color_activated(int index);
    void on_comboBox_umd_background_color_activated(int index);
    void on_comboBox_format_status_text_color_activated(int index);
    void on_comboBox_format_background_text_color_activated(int index);
    void on_comboBox_border_color_activated(int index);
    void on_comboBox_time_code_text_color_activated(int index);
    void on_comboBox_time_code_background_color_activated(int index);
    void on_comboBox_output_format_activated(int index);
    void on_btn_all_osd_enable_clicked();
    void on_btn_all_time_code_enable_clicked();
    void on_btn_audio_alarm_enable_clicked();
    void on_btn_load_default_clicked();
    void on_btn_save_to_custom1_clicked();
    void on_btn_load_custom1_clicked();
    void on_btn_save_to_custom2_clicked();
    void on_btn_load_custom2_clicked();
    void on_lineEdit_custom_name_editingFinished();
    void on_btn_one_to_one_clicked();
    void on_btn_lock_clicked();
    void on_btn_settings_clicked();
    void on_comboBox_windows_activated(int index);
    void on_comboBox_source_activated(int index);
    void on_comboBox_all_windows_activated(int index);
    void on_comboBox_language_activated(int index);
    void on_btn_add_device_clicked();

private:
    // Construction steps after the form is set up.
    void createDeviceObjects(const LinkEndpoints &endpoints);
    void applyStyles();
    void showVersion();

    // Shared bodies of the sixteen UMD switch and text slots.
    void umdSwitchClicked(int window);
    void umdTextEdited(int window);

    Ui_LVX_Widget *ui = nullptr;
    FourScren *scanLink = nullptr;
    LVX4420_workdata *workData = nullptr;
    SetWidget *settingsPanel = nullptr;
    // The device as the window knows it, the pace of frames and the
    // heartbeat, around workData.
    DeviceConnection *connection = nullptr;

    // Button-state and combo style sheets, kept for reuse.
    QString greyButtonStyle;
    QString greenButtonStyle;
    QString yellowButtonStyle;
    QString lightComboStyle;

    QButtonGroup *pageButtons = nullptr;
    QButtonGroup *modeButtons = nullptr;

    bool applyingStatus = false;
    QList<int> outputFormatCodes;
    int currentPage = -1;
    int layoutModeCode = 0;

    // Preview tile sets A … N, tiles in window order, and the clocks of each
    // set; the sets are built when a layout is first shown (empty till then).
    std::array<QVector<ModeGroupBox *>, 14> tileSets{};
    std::array<QVector<QWidget *>, 14> tileSetClocks{};
    void ensureTileSets();
    void buildTileSet(int set);
    // The last value and text of every tile attribute, by code · 16 + window - 1,
    // for the tile sets built later.
    struct TileAttribute {
        int value;
        QString text;
    };
    QMap<int, TileAttribute> tileAttributes;
    // Sets whose tiles lag tileAttributes: a hidden set is brought up to date
    // when it is shown, not on every change (a reply changes ~100 attributes,
    // and restyling all 14 sets costs ten times the shown one).
    std::array<bool, 14> tileSetStale{};
    void refreshTileSet(std::size_t set);

    // Preview arrangement and layout-mode buttons (preview.cpp, layoutmodes.cpp).
    // arrangePreview lays out `code` when it belongs to the family of `family` windows.
    void arrangePreview(int family, int code);
    void setModeButtonImage(int code, bool off);
    // Hides every tile and clock but those of `keepSet` (its clocks too if `keepClocks`).
    void hideTilesExcept(int keepSet, bool keepClocks);
    // Frame switches last applied to each set (-1: unknown); restyling a tile is costly.
    std::array<int, 14> tileSetFrames{};
    // Asks the operator before a page click changes the working mode; true = go on.
    bool confirmWorkModeChange(const QString &question);
    // A modal Ok / Cancel question (object names `boxName`, `buttonPrefix`_yes
    // and _no); true when the operator chose Ok.
    bool askOkCancel(const QString &boxName, const QString &buttonPrefix, const QString &question);
    // Tests reach the status-reply flag through this class.
    friend class PanelTestAccess;

    bool allUmdOn = true;
    std::array<bool, 16> umdOn{};
    QMap<int, bool> umdChoices;
    bool umdBulkApplying = false;
    QMap<int, bool> audioMeterChoices;
    bool audioBulkApplying = false;
    bool allAudioMeterOn = true;
    bool allFormatStatusOn = true;
    bool allTimeCodeOn = true;
    bool audioAlarmOn = true;

    // UMD, audio, colours and controls pages: the text fields' length rule,
    // the switch-button look, the colour selectors' shared body and the
    // per-window cache kept in step with what the panel sends.
    void setUpUmdTextFields();
    void showSwitchState(QWidget *button, bool on);
    void colourChosen(int selector, int colour);
    void loadColourSelectors(QComboBox *windowSelector, int index);
    void rememberSent(int row, int window, int value);
    void loadPreset(int preset, int pauseMs); // preset 0: the factory default
    // Both ask the operator first; Cancel sends nothing.
    void loadCustomPreset(int preset);
    void savePreset(int preset);
    uint8_t nextLockState = 0;
    uchar cInterface = 1;
    const uchar *statusData = nullptr;
    std::array<std::array<uchar, 16>, 8> windowAttrCache{};
    // Status reply application: replies are applied one at a time; one that
    // arrives during another's pause waits (only the newest) and follows it.
public:
    // Length of the pause inside each application, 1000 ms (benchmarks use 0).
    void setStatusPause(int milliseconds) { statusPauseMs = milliseconds; }
    bool isApplyingStatus() const { return applyingStatus; }
    // Whether a reply identical to the one shown last, with no command sent
    // since, is passed over (on by default; benchmarks turn it off to measure
    // what applying such a reply costs the window).
    void setSkipIdenticalReplies(bool skip) { skipIdenticalReplies = skip; }

private:
    bool applyStatusFrame(const QByteArray &frame);
    QByteArray pendingStatusFrame;
    bool statusApplyRunning = false;
    int statusPauseMs = 1000;
    bool skipIdenticalReplies = true;
    QSize statusLayoutArea; // preview size at the handler's last arrangement
    // Widgets found by name, looked up on the first reply (index = window - 1):
    // window-source and switcher selectors.
    void findStatusWidgets();
    // The UMD text field of window 1-16.
    QLineEdit *umdTextField(int window) const;
    std::array<QComboBox *, 16> statusWindowSources{};
    std::array<QComboBox *, 16> statusSwitcherSources{};
    std::array<QLabel *, 16> windowSourceLabels{};
    bool statusWidgetsFound = false;
    int languageIndex = 0;

    // Device bar: targets the device that list item `index` carries, reads
    // its state and fills the settings window's address fields.
    void selectDevice(int index);

    // The source selectors are wired once, on the first fill.
    bool sourceCombosWired = false;

    // Whether the command socket could bind: empty when it did, otherwise one
    // line naming the local port and the reason; the device bar shows it too.
public:
    QString commandPortProblem() const { return commandPortProblemText; }

private:
    void showCommandPortProblem(quint16 port, const QString &reason);
    QString commandPortProblemText;

    // Link state (linkstate.cpp).
    void createLinkMonitor();
    void showLinkState();
    // A passing note in the link label (a preset loading, a save done);
    // an empty text ends it.
    void showLinkNote(const QString &text, int milliseconds);
    void showSendFailure(const QString &reason);
    void showSerialClosed(const QString &reason);
    // A command the device did not take after the connection's last send.
    void showNotTaken(const QString &attribute, const QString &reason);
    // One line on stderr ("lv4420-panel: WHAT: REASON") and `note` in the label.
    void showLinkFault(const char *what, const QString &note, const QString &reason,
                       int milliseconds);
    // Where commands go now: "LAN 10.0.0.5" or "serial /dev/ttyUSB0".
    QString linkName() const;
    // "serial /dev/ttyUSB0", or that the serial line is closed.
    QString serialLinkName() const;
    void watchChosenDevice();
    // The preview shows the last known layout when the device reports one
    // the panel does not know; the link label's tooltip says so.
    void noteUnknownLayout(int code);
    LinkMonitor *monitor = nullptr;
    // While the device is offline the work area is closed like a locked
    // one, with a banner across it that says why (linkstate.cpp).
    void showOfflineLook(bool offline);
    void placeOfflineBanner();
    // The work area takes clicks unless the device is locked or offline; it
    // is dimmed in either case (devicebar.cpp).
    void updateWorkAreaAccess();
    // The window kept within screenArea once placeOnScreen gave one; on a
    // screen smaller than the form the work area goes into a scroll area of
    // its own and the device bar gets narrower (screenfit.cpp).
    void fitScreenArea();
    void compactForSmallScreen();
    QRect screenArea;
    QScrollArea *workAreaScroll = nullptr;
    bool deviceLocked = false;
    bool linkOffline = false;
    QLabel *offlineBanner = nullptr;
    QTimer *linkTextTimer = nullptr;
    QTimer *linkNoteTimer = nullptr;
    QString linkNote;
    QString lastSendFailure;
    QString unknownLayoutNote;

    // Device bar additions (devicebar.cpp).
    void rememberChosenDevice();
    // Lists a device that answered a read-all directly (the remembered one)
    // and chooses it without reading it again.
    void listAnsweringDevice(const QString &name);
    bool readSentForScan = false;
    bool chooseOnlyDevice = false;
    bool probingRemembered = false;

    // Replies (statusapply.cpp): whether the window shows the device state
    // its connection knows, as of the last application; a reply that left
    // that state as it was changes nothing on screen.
    bool showsKnownState = false;
    std::optional<StatusPayload> stateToShow(const QByteArray &frame) const;
    void showStatusHead(const StatusPayload &status, bool layoutUnchanged);
    void showStatusRest(const StatusPayload &status);
    void followWorkingMode(bool switcherMode);
    // Shows page `idx` and lights its button; asks and sends nothing.
    void showPage(int idx);
    void setModeButtonTips();
    // Puts the device's colours back on a set's tiles once a reply has been
    // taken (preview.cpp).
    void restoreTileColours(const QVector<ModeGroupBox *> &tiles);
    // The UMD text the device holds as far as the connection knows (reported
    // or sent), as its field would hold it; none before the first reply. A
    // finished edit is sent only when it differs.
    std::optional<QString> knownUmdText(int window) const;
    // The texts the panel itself last left in the UMD text fields: a field
    // that holds another text at the end of an edit was changed by the
    // operator, typed or not.
    std::array<QString, 16> umdTextsShown{};
    // A window's UMD text from a reply: known, and shown unless the operator
    // is working in its field.
    void takeReportedUmdText(int window, const QString &reported);
    // A reply's index for a combo box whose list the operator has open waits
    // until the list closes (operatoredits.cpp).
    HeldComboIndexes *heldComboIndexes = nullptr;
    void showReportedIndex(QComboBox *combo, int index);
};
