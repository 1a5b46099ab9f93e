#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TListBox;

namespace platform_detail {

// Shows a TListBox to assistive technology as a list whose children are its
// lines, in order, each a list item named by its text; the selected line
// reads as selected, and while the list has the focus its caret line reads as
// the focused child. Its name is the list's accessible name (the caption of
// its group box). The scroll bar and the viewport are not children: a screen
// reader moves through the lines themselves.
class AccessibleListBox : public QAccessibleWidget
{
public:
    explicit AccessibleListBox(TListBox *list);
    ~AccessibleListBox() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    // The description is the list's own (see TListBox::SetDescribedBy).
    QString text(QAccessible::Text t) const override;
    // Labelled by its group box and by the labels that describe it.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;

private:
    TListBox *list() const;

    // The interfaces of lines handed out so far, by index, and the list's
    // generation they were made in.
    mutable QHash<int, QAccessible::Id> m_lines;
    mutable quint64 m_generation = 0;
};

} // namespace platform_detail
