#include "ListBox.h"

#include "AccessibleFactory.h"

#include <QStyledItemDelegate>

namespace {

// Every line is 13 pixels high, as designed.
class LineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 13);
    }
};

} // namespace

TListBox::TListBox(QWidget *parent, const QString &name, int left, int top, int width, int height)
    : QListWidget(parent), m_items(this)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    setItemDelegate(new LineDelegate(this));
    setUniformItemSizes(true);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list has no caption of its own: it is named after its group box.
    setAccessibleName(platform_detail::GroupBoxCaption(this));
}

void TStrings::Add(const QString &line)
{
    m_owner->addItem(line);
}

void TStrings::Clear()
{
    m_owner->clear();
}

int TStrings::Count() const
{
    return m_owner->count();
}

QString TStrings::operator[](int index) const
{
    return m_owner->item(index)->text();
}

QStringList TStrings::ToStringList() const
{
    QStringList lines;
    for (int i = 0; i < m_owner->count(); ++i)
        lines.append(m_owner->item(i)->text());
    return lines;
}
