#pragma once

#include <QSerialPort>
#include <QString>
#include <QWidget>

#include <functional>

QT_BEGIN_NAMESPACE
namespace Ui
{
class SetWidget;
}
QT_END_NAMESPACE

// The connection settings window: chooses whether commands go over the LAN
// or the serial port, opens and closes the serial port, and applies the
// device's IP settings (static address or DHCP).
//
// It owns the program's only serial port object; the link objects borrow it
// through serialPort(). Its choices reach the control panel through two
// signals: setLanConnect (which interface later commands use) and applyIP
// (the values of the device's IP settings command).
class SetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SetWidget(QWidget *parent = nullptr);
    ~SetWidget() override;

    // The owned serial port, lent to the link and protocol objects.
    QSerialPort *serialPort() const { return m_serialPort; }

    // Puts the three texts into the IP, subnet mask and gateway fields.
    void setAddressFields(const QString &ip, const QString &mask, const QString &gateway);
    // Selects item `index` of the network selector (0 Static, 1 DHCP) and
    // enables the address fields for Static only; emits nothing.
    void showNetworkMode(int index);
    // Sets the form's texts again in the current language.
    void retranslate();
    // The path of the serial port while it is open, as the operator gave it.
    QString serialPath() const { return m_openPath; }
    // Chooses the serial line, opens `path` at `baud` as a CONNECT click
    // would, and reports the serial interface when it opened.
    bool openSerialPath(const QString &path, int baud);

signals:
    // 1 = LAN, 0 = serial port; emitted on every CONNECT click.
    void setLanConnect(uchar mode);
    // network: 0 Static, 1 DHCP; the addresses as dotted texts.
    void applyIP(int network, QString ip, QString subnetMask, QString defaultGateway);
    // The open serial port closed by itself; `reason` names the cause.
    void serialPortClosed(QString reason);

private slots:
    void on_btn_connect_clicked();
    void on_comboBox_connection_mode_activated(int index);
    void on_comboBox_network_activated(int index);
    void on_btn_apply_clicked();

private:
    // Opens (true) or closes the port; returns whether it is open afterwards.
    bool openSerialPort(bool open);
    void onSerialError(QSerialPort::SerialPortError error);
    void setSerialControlsEnabled(bool enabled);
    void setAddressFieldsEnabled(bool enabled);
    // Why the last open failed or the port was closed, and why the last APPLY
    // sent nothing: shown under CONNECT and APPLY, built anew in each language.
    void setConnectNotice(std::function<QString()> text);
    void setApplyNotice(std::function<QString()> text);
    void showNotices();

    Ui::SetWidget *ui;
    QSerialPort *m_serialPort = nullptr;
    QString m_openPath;
    int connectionMode = 0;
    std::function<QString()> connectNotice;
    std::function<QString()> applyNotice;
};
