// The layout page's family selector and window sources, and the switcher page.

#include "panel/lvx_widget.h"

#include "panel/numberednames.h"
#include "protocol/lvx4420workdata.h"
#include "protocol/tables.h"
#include "ui_lvx_widget.h"
#include "widgets/styles.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace
{

const QLatin1String WindowSourcePrefix("comboBox_win_");
const QLatin1String SwitcherSourcePrefix("comboBox_switcher_");

using numberednames::numberAfter;

} // namespace

void LVX_Widget::onSourceComboChanged(int index)
{
    const auto *combo = qobject_cast<const QComboBox *>(sender());
    if (!combo || applyingStatus)
        return;
    const QString name = combo->objectName();
    const int number = name.contains(WindowSourcePrefix) ? numberAfter(name, WindowSourcePrefix)
                                                         : numberAfter(name, SwitcherSourcePrefix);
    // A window or output and an input that exist; a selector without items
    // (index -1) or a name without a number has nothing to route.
    if (number < 1 || number > 16 || index < 0 || index >= 16)
        return;
    // Windows and switcher outputs share one routing command.
    workData->sendWindowSource(cInterface, index + 1, number);
}

void LVX_Widget::on_comboBox_select_win_currentIndexChanged(int index)
{
    // The family selector lists the layout families in table order.
    const bool known = index >= 0 && index < int(lv::layoutFamilies.size());
    if (known && index < ui->stackedWidget_win->count())
        ui->stackedWidget_win->setCurrentIndex(index);
    const int count = known ? lv::layoutFamilies[size_t(index)].windows : 0;

    // The one-window family has mode buttons of its own for every window, so
    // none of the window selectors applies there.
    const auto unused = [count](int window) { return count == 1 || count < window; };
    findStatusWidgets();
    for (int window = 1; window <= 16; ++window) {
        if (QComboBox *combo = statusWindowSources[size_t(window - 1)])
            combo->setEnabled(!unused(window));
        if (QLabel *label = windowSourceLabels[size_t(window - 1)])
            lvstyle::setStyleSheetIfChanged(label, unused(window) ? QStringLiteral("color:gray")
                                                                  : QStringLiteral("color:green"));
    }
}

void LVX_Widget::on_btn_one_to_one_clicked()
{
    workData->sendOneToOne(cInterface);
    // Output N now shows input N. The selectors show it at once, blocked so
    // that the one-to-one command is the only frame sent.
    findStatusWidgets();
    for (int n = 1; n <= 16; ++n) {
        if (QComboBox *combo = statusSwitcherSources[size_t(n - 1)]) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(n - 1);
        }
    }
}
