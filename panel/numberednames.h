#pragma once
// The form's widgets that exist once per window or switcher output carry its
// number at the end of their object names ("comboBox_win_16"); these read it.

#include <QLatin1String>
#include <QString>
#include <QWidget>
#include <array>

namespace numberednames
{

// The number that follows `prefix` in an object name: the whole decimal
// suffix, so "comboBox_win_16" gives 16. 0 when the name has no such number.
inline int numberAfter(const QString &name, QLatin1String prefix)
{
    const int at = name.indexOf(prefix);
    if (at < 0)
        return 0;
    bool ok = false;
    const int number = name.mid(at + prefix.size()).toInt(&ok, 10);
    return ok ? number : 0;
}

// Fills `byNumber` with the children of `root` of type T whose object name
// holds `prefix` followed by a number 1 … N, each at index number - 1.
template <typename T, std::size_t N>
void findNumberedChildren(const QWidget *root, QLatin1String prefix, std::array<T *, N> &byNumber)
{
    for (T *widget : root->findChildren<T *>()) {
        const int number = numberAfter(widget->objectName(), prefix);
        if (number >= 1 && number <= int(N))
            byNumber[std::size_t(number - 1)] = widget;
    }
}

} // namespace numberednames
