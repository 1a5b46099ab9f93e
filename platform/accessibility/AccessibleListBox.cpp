/*
 * Presents a list box to assistive technology as a list with one child per line. child() makes a
 * line's interface on first request, registers it with QAccessible and keeps its id in m_lines, so
 * that an index yields the same interface until the list is cleared. Both classes rely on the
 * list's Generation(): a line compares it with the value it was made under to tell whether it
 * still stands, and child() uses it to discard the ids of cleared lines. childAt and focusChild
 * work out an index and go through child().
 */
#include "AccessibleListBox.h"

#include "ListBox.h"

#include <QLabel>
#include <QPointer>
#include <QWindow>

namespace platform_detail {

namespace {

// One line of a list box. It stays valid while its line stands: until the
// list is cleared or destroyed.
class AccessibleListLine : public QAccessibleInterface
{
public:
    AccessibleListLine(TListBox *list, int index)
        : m_list(list), m_index(index), m_generation(list->Generation())
    { }

    int Index() const { return m_index; }
    const TListBox *List() const { return m_list; }

    bool isValid() const override
    {
        // The index alone is not enough: after a clear and a refill, index 3 may exist again but
        // names another line, and the changed generation keeps the old interface invalid.
        return m_list && m_list->Generation() == m_generation && m_index < m_list->Count();
    }
    // A line is no QObject, so QAccessible cannot tie its interface to an object's lifetime; the
    // list's interface keeps the id and deletes it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }

    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return QString();
        return m_list->Line(m_index);
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect line = m_list->LineRect(m_index);
        // LineRect is relative to the viewport, whose origin can differ from the list's by the
        // frame, so the viewport does the mapping.
        return QRect(m_list->viewport()->mapToGlobal(line.topLeft()), line.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // This must come first: m_list may be null from here on otherwise.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = m_list->Selected() == m_index;
        s.focusable = true;
        s.focused = m_list->hasFocus() && m_list->Caret() == m_index;
        // A line partly in view is not offscreen: one covering rows 95 to 107 still intersects a
        // viewport 100 pixels high.
        if (!m_list->LineRect(m_index).intersects(m_list->viewport()->rect()))
            s.offscreen = true;
        if (!m_list->isVisible())
            s.invisible = true;
        if (!m_list->isEnabled())
            s.disabled = true;
        return s;
    }

private:
    // Becomes null when the list is destroyed, as a client may still hold the line's interface
    // then.
    QPointer<TListBox> m_list;
    int m_index;
    quint64 m_generation;
};

} // namespace

AccessibleListBox::AccessibleListBox(TListBox *list)
    : QAccessibleWidget(list, QAccessible::List) { }

AccessibleListBox::~AccessibleListBox()
{
    // Deleting by id removes each line from QAccessible's cache and destroys it.
    for (QAccessible::Id id : std::as_const(m_lines))
        QAccessible::deleteAccessibleInterface(id);
}

TListBox *AccessibleListBox::list() const
{
    return static_cast<TListBox *>(widget());
}

int AccessibleListBox::childCount() const
{
    return list()->Count();
}

QAccessibleInterface *AccessibleListBox::child(int index) const
{
    if (index < 0 || index >= list()->Count())
        return nullptr;
    // Lines of an earlier generation are gone; their interfaces with them.
    if (m_generation != list()->Generation()) {
        // Old lines are discarded at the next request for an existing child, not at the clear
        // itself; until then they report themselves invalid. The map must be emptied before the
        // lookup below, or index 0 would find the line of the earlier generation.
        for (QAccessible::Id id : std::as_const(m_lines))
            QAccessible::deleteAccessibleInterface(id);
        m_lines.clear();
        m_generation = list()->Generation();
    }
    if (const auto found = m_lines.constFind(index); found != m_lines.cend())
        return QAccessible::accessibleInterface(*found);
    auto *line = new AccessibleListLine(list(), index);
    // Registration hands ownership to QAccessible, so line must be released through its id and not
    // with delete.
    m_lines.insert(index, QAccessible::registerAccessibleInterface(line));
    return line;
}

QString AccessibleListBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description && !list()->Description().isEmpty())
        return list()->Description();
    return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
AccessibleListBox::relations(QAccessible::Relation match) const
{
    auto found = QAccessibleWidget::relations(match);
    // match is a set of flags, so a request for all relations includes the labels too. They are
    // added to what the base class found.
    if (match & QAccessible::Label) {
        for (QLabel *label : list()->DescribedBy()) {
            if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label))
                found.append({iface, QAccessible::Label});
        }
    }
    return found;
}

QAccessibleInterface *AccessibleListBox::focusChild() const
{
    if (!list()->hasFocus() || list()->Count() == 0)
        return nullptr;
    // A caret outside the lines, such as -1, gives null through the range check in child().
    return child(list()->Caret());
}

int AccessibleListBox::indexOfChild(const QAccessibleInterface *child) const
{
    // The cast gives null for a null child or another kind of interface. A line of another list,
    // or one from before a clear, also ends as -1.
    const auto *line = dynamic_cast<const AccessibleListLine *>(child);
    if (!line || line->List() != list() || !line->isValid())
        return -1;
    return line->Index();
}

QAccessibleInterface *AccessibleListBox::childAt(int x, int y) const
{
    // Accessibility clients pass screen coordinates, while LineAt expects those of the viewport.
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const int index = list()->LineAt(point);
    return index >= 0 ? child(index) : nullptr;
}

} // namespace platform_detail
