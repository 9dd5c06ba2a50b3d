#pragma once
// What a reply may change while the operator is at work: a field being typed
// in and a list being chosen from keep what the operator has in hand; the
// device's value waits until the operator is done.

#include <QObject>
#include <QPointer>
#include <functional>
#include <unordered_map>

class QComboBox;
class QLineEdit;

namespace operatoredits
{

// Notes the operator's typing in `edit` (its textEdited signal), which
// isModified() alone loses when a validator corrects the text.
void watchTyping(QLineEdit *edit);
// Whether the operator changed the text since the last call (typed, pasted,
// or emptied it); clears the note.
bool takeTyping(QLineEdit *edit);

// True while the operator works in `edit`: it has the keyboard focus, or
// holds typing whose edit has not finished.
bool isEditing(const QLineEdit *edit);

// Puts a text a reply brought into `edit`, unless the operator is working
// in it. Returns whether the text was set.
bool showReported(QLineEdit *edit, const QString &text);

} // namespace operatoredits

// Indexes replies brought for combo boxes whose list was open: each is set
// when its list closes without the operator choosing an item (by `apply`,
// which sets it quietly); a choice drops it.
class HeldComboIndexes : public QObject
{
    Q_OBJECT

public:
    using Apply = std::function<void(QComboBox *combo, int index)>;

    explicit HeldComboIndexes(Apply apply, QObject *parent = nullptr);

    // Sets `index` on `combo` through the apply function, or holds it while
    // the combo's list is open. Returns whether it was set now.
    bool show(QComboBox *combo, int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QComboBox *combo);
    void release(QComboBox *combo);

    Apply m_apply;
    std::unordered_map<const QComboBox *, int> m_held;
    std::unordered_map<const QObject *, QPointer<QComboBox>> m_views; // list view -> combo
};
