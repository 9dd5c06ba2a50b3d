/*
 * Keeps values reported by the device from replacing what the operator is typing or choosing. For
 * a text field, the state is a property on the widget plus Qt's modified flag; showReported
 * refuses while either is set, until takeTyping clears both. For a combo box, show holds the index
 * while the list is visible, and the list's Hide event leads to release, which applies it.
 */
#include "panel/operatoredits.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace operatoredits
{

namespace
{
const char *const TypedProperty = "lvOperatorTyped";
} // namespace

void watchTyping(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit] { edit->setProperty(TypedProperty, true); });
}

bool takeTyping(QLineEdit *edit)
{
    const bool typed = edit->property(TypedProperty).toBool() || edit->isModified();
    edit->setProperty(TypedProperty, false);
    edit->setModified(false);
    return typed;
}

bool isEditing(const QLineEdit *edit)
{
    return edit->hasFocus() || edit->isModified() || edit->property(TypedProperty).toBool();
}

bool showReported(QLineEdit *edit, const QString &text)
{
    if (isEditing(edit))
        return false;
    if (edit->text() != text)
        edit->setText(text);
    return true;
}

} // namespace operatoredits

HeldComboIndexes::HeldComboIndexes(Apply apply, QObject *parent)
    : QObject(parent), m_apply(std::move(apply))
{
}

bool HeldComboIndexes::show(QComboBox *combo, int index)
{
    if (combo->view() && combo->view()->isVisible()) {
        watch(combo);
        // One index is held per combo box, so a later report replaces an earlier one.
        m_held[combo] = index;
        return false;
    }
    // This report is newer than a held one. Dropping the held index also leaves a release still
    // queued from the list's closing with nothing to apply.
    m_held.erase(combo);
    m_apply(combo, index);
    return true;
}

void HeldComboIndexes::watch(QComboBox *combo)
{
    QAbstractItemView *view = combo->view();
    // A second pass would connect the lambdas again for the same view.
    if (m_views.count(view))
        return;
    m_views[view] = combo;
    view->installEventFilter(this);
    // The operator's choice is the newer value: what the reply brought is dropped.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            [this, combo] { m_held.erase(combo); });
    // Both pointers serve only as map keys here and are not dereferenced, as the combo box is
    // already being destroyed.
    connect(combo, &QObject::destroyed, this, [this, combo, view] {
        m_held.erase(combo);
        m_views.erase(view);
    });
}

bool HeldComboIndexes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        const auto it = m_views.find(watched);
        if (it != m_views.end() && it->second) {
            // The list closes before a chosen item is reported as activated:
            // wait for that, then set what is still held.
            const QPointer<QComboBox> combo = it->second;
            QTimer::singleShot(0, this, [this, combo] {
                if (combo)
                    release(combo);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void HeldComboIndexes::release(QComboBox *combo)
{
    const auto it = m_held.find(combo);
    if (it == m_held.end())
        return;
    // Copied out first, because erasing invalidates the iterator.
    const int index = it->second;
    m_held.erase(it);
    m_apply(combo, index);
}
