#include "settings/setwidget.h"

#include "link/ipv4.h"
#include "settings/ipv4fieldvalidator.h"
#include "ui_setwidget.h"
#include "widgets/styles.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>

namespace
{

const char *const kEnabledLabel = "color:green";
const char *const kDisabledLabel = "color:gray";
const char *const kNoticeLabel = "color:rgb(255,110,110)";

const QString kAnyAddress = QStringLiteral("0.0.0.0");

} // namespace

SetWidget::SetWidget(QWidget *parent) : QWidget(parent), ui(new Ui::SetWidget)
{
    // The window's sheet comes before its children: each takes the style as
    // it is made, and nothing is restyled afterwards.
    setStyleSheet(QLatin1String(lvstyle::labelGroup) + lvstyle::pressableButton() +
                  QLatin1String(lvstyle::darkCombo));
    ui->setupUi(this);
    ui->comBaudRate->setCurrentIndex(-1);

    ui->splitter->setStyleSheet(QLatin1String(lvstyle::rowSplitter));

    setSerialControlsEnabled(false);

    for (QLineEdit *edit :
         {ui->lineEdit_ip, ui->lineEdit_subnetMask, ui->lineEdit_defaultGateway}) {
        edit->setValidator(new Ipv4FieldValidator(edit));
        edit->setInputMask(QStringLiteral("000.000.000.000"));
    }
    // Room for two lines under each button, kept while empty, so that a
    // reason appearing moves nothing.
    for (QLabel *notice : {ui->label_connect_status, ui->label_apply_status}) {
        notice->setStyleSheet(QLatin1String(kNoticeLabel));
        notice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        notice->setMinimumHeight(2 * notice->fontMetrics().lineSpacing());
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
    // A refusal of earlier values says nothing about these.
    setApplyNotice(nullptr);
}

void SetWidget::showNetworkMode(int index)
{
    ui->comboBox_network->setCurrentIndex(index);
    setAddressFieldsEnabled(index == 0);
}

void SetWidget::retranslate()
{
    // The form leaves the address fields' contents alone, so an APPLY after a
    // language change sends what the operator sees.
    ui->retranslateUi(this);
    showNotices();
    // The form's text of the connect button is "CONNECT"; keep it telling
    // what a click does while the port is open.
    if (m_serialPort->isOpen())
        ui->btn_connect->setText(tr("DISCONNECT"));
}

void SetWidget::on_btn_connect_clicked()
{
    // In serial mode a click opens a closed port and closes an open one, so a
    // failed open can simply be tried again with the next click. Any click
    // is a new attempt: what the last one said goes.
    setConnectNotice(nullptr);
    if (connectionMode == 0) {
        emit setLanConnect(1);
        return;
    }
    // Commands move to the serial line only once its port is open; a failed
    // open keeps the link in use, and closing the port returns to the LAN,
    // so that no command is ever written to a closed port.
    if (m_serialPort->isOpen()) {
        openSerialPort(false);
        emit setLanConnect(1);
    } else if (openSerialPort(true)) {
        emit setLanConnect(0);
    }
}

bool SetWidget::openSerialPath(const QString &path, int baud)
{
    connectionMode = 1;
    ui->comboBox_connection_mode->setCurrentIndex(1);
    setSerialControlsEnabled(true);
    ui->comCOM->setCurrentText(path);
    ui->comBaudRate->setCurrentText(QString::number(baud));
    if (!openSerialPort(true))
        return false;
    emit setLanConnect(0);
    return true;
}

void SetWidget::on_comboBox_connection_mode_activated(int index)
{
    connectionMode = index;
    setSerialControlsEnabled(index == 1);
}

void SetWidget::on_comboBox_network_activated(int index)
{
    setAddressFieldsEnabled(index == 0);
    if (index == 1) {
        setApplyNotice(nullptr);
        emit applyIP(1, kAnyAddress, kAnyAddress, kAnyAddress);
    }
}

void SetWidget::on_btn_apply_clicked()
{
    const int network = ui->comboBox_network->currentIndex();
    const QString ip = ui->lineEdit_ip->text();
    const QString mask = ui->lineEdit_subnetMask->text();
    const QString gateway = ui->lineEdit_defaultGateway->text();
    // Static settings that cannot work would cut the device off the LAN:
    // they are not sent, and the window says why.
    if (network == 0 && !lv::staticIpProblem(ip, mask, gateway).isEmpty()) {
        setApplyNotice([ip, mask, gateway] { return lv::staticIpProblem(ip, mask, gateway); });
        return;
    }
    setApplyNotice(nullptr);
    emit applyIP(network, ip, mask, gateway);
}

bool SetWidget::openSerialPort(bool open)
{
    // Each attempt replaces what the last one said.
    setConnectNotice(nullptr);
    if (open) {
        const QString path = ui->comCOM->currentText();
        m_serialPort->setPortName(path);
        if (m_serialPort->isOpen()) {
            m_serialPort->clear(QSerialPort::AllDirections);
            m_serialPort->close();
        }
        m_openPath.clear();
        if (m_serialPort->open(QIODevice::ReadWrite)) {
            m_openPath = path;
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
            // The button keeps "CONNECT"; the window tells the operator why.
            const QString reason = m_serialPort->errorString();
            ui->btn_connect->setToolTip(reason);
            switch (m_serialPort->error()) {
            case QSerialPort::DeviceNotFoundError:
                setConnectNotice([path] { return tr("No such serial device: %1").arg(path); });
                break;
            case QSerialPort::PermissionError:
                setConnectNotice([path] {
                    return tr("Permission denied for %1, or another program has it open: the "
                              "user must be in the group that owns the device, usually dialout")
                        .arg(path);
                });
                break;
            default:
                setConnectNotice(
                    [path, reason] { return tr("Cannot open %1: %2").arg(path, reason); });
                break;
            }
        }
    } else {
        m_openPath.clear();
        ui->btn_connect->setText(tr("CONNECT"));
        ui->btn_connect->setToolTip(QString());
        qDebug() << "关闭串口";
        m_serialPort->clear(QSerialPort::AllDirections);
        m_serialPort->close();
    }
    return m_serialPort->isOpen();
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
    // The port's own text is often "Unknown error": name the cause instead.
    const QString reason =
        error == QSerialPort::ResourceError ? tr("device removed") : tr("hang-up");
    const QString path = m_openPath;
    // Closed from the event loop rather than from inside the port's own
    // notification, which is still running.
    QMetaObject::invokeMethod(
        this,
        [this, reason, path] {
            if (!m_serialPort->isOpen())
                return;
            openSerialPort(false);
            ui->btn_connect->setToolTip(reason);
            setConnectNotice([path, reason] {
                return tr("The serial port %1 was closed: %2").arg(path, reason);
            });
            emit serialPortClosed(reason);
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

void SetWidget::setConnectNotice(std::function<QString()> text)
{
    connectNotice = std::move(text);
    showNotices();
}

void SetWidget::setApplyNotice(std::function<QString()> text)
{
    applyNotice = std::move(text);
    showNotices();
}

void SetWidget::showNotices()
{
    const std::pair<QLabel *, const std::function<QString()> *> notices[] = {
        {ui->label_connect_status, &connectNotice}, {ui->label_apply_status, &applyNotice}};
    for (const auto &[label, text] : notices)
        label->setText(*text ? (*text)() : QString());
}
