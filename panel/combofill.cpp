// The item lists of every combo box of the work area, filled at construction
// and again after each language switch.

#include "panel/lvx_widget.h"

#include "protocol/tables.h"
#include "ui_lvx_widget.h"

#include <QComboBox>
#include <QStringList>

namespace
{

constexpr int Windows = 16;

QString translated(const QString &source)
{
    return QCoreApplication::translate("LVX_Widget", source.toUtf8().constData());
}

QStringList translated(const QStringList &sources)
{
    QStringList out;
    out.reserve(sources.size());
    for (const QString &source : sources)
        out << translated(source);
    return out;
}

// "<prefix>1" … "<prefix>16", the number with two digits when `twoDigits`.
QStringList numbered(const char *prefix, bool twoDigits)
{
    QStringList out;
    for (int n = 1; n <= Windows; ++n)
        out << QLatin1String(prefix) + (twoDigits
                                            ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))
                                            : QString::number(n));
    return out;
}

QStringList channelPairs()
{
    QStringList out;
    for (int pair = 0; pair < 8; ++pair)
        out << QStringLiteral("CH %1 & %2")
                   .arg(2 * pair + 1, 2, 10, QLatin1Char('0'))
                   .arg(2 * pair + 2, 2, 10, QLatin1Char('0'));
    return out;
}

// The device's colour list, by code.
QStringList colourNames()
{
    QStringList names;
    for (const char *name : lv::colorNames)
        names << QLatin1String(name);
    return names;
}

// "WIN 1" … "WIN 16": one item per layout family, by its window count.
QStringList familyNames()
{
    QStringList names;
    for (const lv::LayoutFamily &family : lv::layoutFamilies)
        names << QStringLiteral("WIN %1").arg(family.windows);
    return names;
}

// Output format names, in the order of the device's format list.
QStringList formatNames()
{
    QStringList names;
    for (const lv::OutputFormat &format : lv::outputFormats)
        names << QLatin1String(format.name);
    return names;
}

// Replaces the items and keeps the selection: a refill changes the language
// of the texts, not what the device is shown to do. A box filled for the
// first time starts at its first item.
void refill(QComboBox *combo, const QStringList &items)
{
    const int selected = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    if (selected > 0 && selected < combo->count())
        combo->setCurrentIndex(selected);
}

} // namespace

void LVX_Widget::fillComboBoxes()
{
    // Clearing and refilling moves current indexes on the way back to the
    // kept ones; nothing of that may reach the device, exactly as while a
    // status reply is applied.
    const bool wasApplying = applyingStatus;
    applyingStatus = true;

    const QStringList sdiNames = translated(numbered("SDI_", true));
    const QStringList winNames = translated(numbered("WIN ", false));
    const QString allWindows = translated(QStringLiteral("All Windows"));
    const QStringList colours = translated(colourNames());

    const struct {
        QComboBox *combo;
        QStringList items;
    } lists[] = {
        {ui->comboBox_select_win, translated(familyNames())},
        {ui->comboBox_source, QStringList{allWindows} + sdiNames},
        {ui->comboBox_audio_source_from,
         QStringList{translated(QStringLiteral("NULL"))} + winNames},
        {ui->comboBox_windows, winNames},
        {ui->comboBox_channel, translated(channelPairs())},
        {ui->comboBox_umd_text_color, colours},
        {ui->comboBox_umd_background_color, colours},
        {ui->comboBox_format_status_text_color, colours},
        {ui->comboBox_format_background_text_color, colours},
        {ui->comboBox_time_code_text_color, colours},
        {ui->comboBox_time_code_background_color, colours},
        {ui->comboBox_all_windows, QStringList{allWindows} + translated(numbered("Window_", true))},
        // Format names are the same in every language.
        {ui->comboBox_output_format, formatNames()},
        {ui->comboBox_border_color, translated({QStringLiteral("OFF"), QStringLiteral("ON")})},
    };
    for (const auto &list : lists)
        refill(list.combo, list.items);

    // The window-source and switcher selectors are found by name; the shared
    // handler reads the window or output number from the name's digits.
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        const QString name = combo->objectName();
        if (!name.contains(QLatin1String("comboBox_win_")) &&
            !name.contains(QLatin1String("comboBox_switcher_")))
            continue;
        refill(combo, sdiNames);
        if (!sourceCombosWired)
            connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    &LVX_Widget::onSourceComboChanged);
    }
    sourceCombosWired = true;

    applyingStatus = wasApplying;
}
