#include "settings/setwidget.h"

#include "ui_setwidget.h"
#include "widgets/styles.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSerialPortInfo>

namespace
{

const char *const kEnabledLabel = "color:green";
const char *const kDisabledLabel = "color:gray";

// A dotted IPv4 address: four octets 0..255.
const QString kIpPattern = QStringLiteral("\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}"
                                          "(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b");

const QString kAnyAddress = QStringLiteral("0.0.0.0");

} // namespace

SetWidget::SetWidget(QWidget *parent) : QWidget(parent), ui(new Ui::SetWidget)
{
    ui->setupUi(this);
    ui->comBaudRate->setCurrentIndex(-1);

    setStyleSheet(QLatin1String(lvstyle::labelGroup) + lvstyle::pressableButton() +
                  QLatin1String(lvstyle::darkCombo));
    ui->splitter->setStyleSheet(QLatin1String(lvstyle::rowSplitter));

    setSerialControlsEnabled(false);

    const QRegularExpression ipExpression(kIpPattern);
    for (QLineEdit *edit :
         {ui->lineEdit_ip, ui->lineEdit_subnetMask, ui->lineEdit_defaultGateway}) {
        edit->setValidator(new QRegularExpressionValidator(ipExpression, edit));
        edit->setInputMask(QStringLiteral("000.000.000.000"));
    }

    setAddressFieldsEnabled(true);
    setAddressFields(kAnyAddress, QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"));

    m_serialPort = new QSerialPort(this);
    connect(m_serialPort, &QSerialPort::errorOccurred, this, &SetWidget::onSerialError);
    ui->groupBox->setStyleSheet(QStringLiteral("QGroupBox{border:0px;}"));

    // The port list is taken once, at start-up. The field also takes a typed
    // device path, for ports the system does not list (a pseudo-terminal such
    // as the simulator's, a port plugged in later).
    ui->comCOM->setEditable(true);
    ui->comCOM->setInsertPolicy(QComboBox::NoInsert);
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        ui->comCOM->addItem(info.portName());

    const QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    for (qint32 rate : rates)
        ui->comBaudRate->addItem(QString::number(rate));
    ui->comBaudRate->setCurrentText(QStringLiteral("9600"));
}

SetWidget::~SetWidget()
{
    delete ui;
}

void SetWidget::setAddressFields(const QString &ip, const QString &mask, const QString &gateway)
{
    ui->lineEdit_ip->setText(ip);
    ui->lineEdit_subnetMask->setText(mask);
    ui->lineEdit_defaultGateway->setText(gateway);
}

void SetWidget::showNetworkMode(int index)
{
    ui->comboBox_network->setCurrentIndex(index);
    setAddressFieldsEnabled(index == 0);
}

void SetWidget::retranslate()
{
    ui->retranslateUi(this);
    // The form's text of the connect button is "CONNECT"; keep it telling
    // what a click does while the port is open.
    if (m_serialPort->isOpen())
        ui->btn_connect->setText(tr("DISCONNECT"));
}

void SetWidget::on_btn_connect_clicked()
{
    // In serial mode a click opens a closed port and closes an open one, so a
    // failed open can simply be tried again with the next click.
    if (connectionMode != 0)
        openSerialPort(!m_serialPort->isOpen());
    emit setLanConnect(connectionMode == 0 ? 1 : 0);
}

void SetWidget::on_comboBox_connection_mode_activated(int index)
{
    connectionMode = index;
    setSerialControlsEnabled(index == 1);
}

void SetWidget::on_comboBox_network_activated(int index)
{
    setAddressFieldsEnabled(index == 0);
    if (index == 1)
        emit applyIP(1, kAnyAddress, kAnyAddress, kAnyAddress);
}

void SetWidget::on_btn_apply_clicked()
{
    emit applyIP(ui->comboBox_network->currentIndex(), ui->lineEdit_ip->text(),
                 ui->lineEdit_subnetMask->text(), ui->lineEdit_defaultGateway->text());
}

void SetWidget::openSerialPort(bool open)
{
    openRequested = open;
    if (open) {
        m_serialPort->setPortName(ui->comCOM->currentText());
        if (m_serialPort->isOpen()) {
            m_serialPort->clear(QSerialPort::AllDirections);
            m_serialPort->close();
        }
        portOpen = m_serialPort->open(QIODevice::ReadWrite);
        if (portOpen) {
            qDebug() << "打开成功";
            ui->btn_connect->setText(tr("DISCONNECT"));
            ui->btn_connect->setToolTip(QString());
            qDebug() << "配置1:";
            qDebug() << "COM  :"
                     << "序号：" << ui->comCOM->currentIndex() << "数据："
                     << ui->comCOM->currentText();
            qDebug() << "波特率:"
                     << "序号：" << ui->comBaudRate->currentIndex()
                     << "数据: " << ui->comBaudRate->currentText();
            m_serialPort->setBaudRate(ui->comBaudRate->currentText().toInt());
            m_serialPort->setDataBits(QSerialPort::Data8);
            m_serialPort->setStopBits(QSerialPort::OneStop);
            m_serialPort->setFlowControl(QSerialPort::NoFlowControl);
        } else {
            qDebug() << "打开失败"
                     << "错误码：" << m_serialPort->error();
            // The button keeps "CONNECT"; its tool tip tells the operator why.
            ui->btn_connect->setToolTip(m_serialPort->errorString());
        }
    } else {
        portOpen = false;
        ui->btn_connect->setText(tr("CONNECT"));
        ui->btn_connect->setToolTip(QString());
        qDebug() << "关闭串口";
        m_serialPort->clear(QSerialPort::AllDirections);
        m_serialPort->close();
    }
}

void SetWidget::onSerialError(QSerialPort::SerialPortError error)
{
    // The port is gone when it reports a resource error (adapter unplugged),
    // or a read error: the port signalled data, yet nothing could be read
    // (the line hung up), and it would keep signalling so. Close it so the
    // next CONNECT click opens it again.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
        !m_serialPort->isOpen())
        return;
    const QString reason = m_serialPort->errorString();
    // Closed from the event loop rather than from inside the port's own
    // notification, which is still running.
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (!m_serialPort->isOpen())
                return;
            openSerialPort(false);
            ui->btn_connect->setToolTip(reason);
        },
        Qt::QueuedConnection);
}

void SetWidget::setSerialControlsEnabled(bool enabled)
{
    ui->comCOM->setEnabled(enabled);
    ui->comBaudRate->setEnabled(enabled);
    const QString style = QLatin1String(enabled ? kEnabledLabel : kDisabledLabel);
    ui->labCOM->setStyleSheet(style);
    ui->labBaudRate->setStyleSheet(style);
}

void SetWidget::setAddressFieldsEnabled(bool enabled)
{
    for (QLineEdit *edit : {ui->lineEdit_ip, ui->lineEdit_subnetMask, ui->lineEdit_defaultGateway})
        edit->setEnabled(enabled);
    const QString style = QLatin1String(enabled ? kEnabledLabel : kDisabledLabel);
    for (QLabel *label : {ui->label_ip, ui->label_subnetMask, ui->label_defaultGateway})
        label->setStyleSheet(style);
}
