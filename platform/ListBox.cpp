#include "ListBox.h"

#include "AccessibleFactory.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// Every line is 13 pixels high, as designed. A line is plain text: it is
// painted from a cached glyph run, placed as the style places an item's text,
// instead of being laid out afresh at every repaint of the list.
class LineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 13);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        QString text;
        std::swap(text, opt.text);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // panel and focus
        if (text.isEmpty())
            return;

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QStaticText &glyphs = Glyphs(text, opt, textRect.width());
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                : (opt.state & QStyle::State_Active)                            ? QPalette::Normal
                                                     : QPalette::Inactive;
        const QRect placed
                = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                      QSize(textRect.width(), opt.fontMetrics.height()), textRect);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
                group,
                (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(textRect, Qt::IntersectClip);
        painter->drawStaticText(placed.topLeft(), glyphs);
        painter->restore();
    }

private:
    struct Entry
    {
        QFont font;
        int width = 0; // of the whole text
        int elidedTo = -1; // the width glyphs were made for
        QStaticText glyphs;
    };

    // The glyph run of text in the option's font, elided to width as the
    // style would elide it.
    const QStaticText &Glyphs(const QString &text, const QStyleOptionViewItem &opt, int width) const
    {
        auto cached = m_lines.find(text);
        if (cached == m_lines.end() || cached->font != opt.font) {
            if (m_lines.size() > 1024)
                m_lines.clear();
            Entry entry;
            entry.font = opt.font;
            entry.width = opt.fontMetrics.horizontalAdvance(text);
            cached = m_lines.insert(text, entry);
        }
        if (cached->elidedTo != width) {
            const QString shown = cached->width > width
                    ? opt.fontMetrics.elidedText(text, opt.textElideMode, width)
                    : text;
            cached->glyphs = QStaticText(shown);
            cached->glyphs.setTextFormat(Qt::PlainText);
            cached->glyphs.setPerformanceHint(QStaticText::AggressiveCaching);
            cached->elidedTo = width;
        }
        return cached->glyphs;
    }

    mutable QHash<QString, Entry> m_lines;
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
    // Fusion paints the whole of a scroll bar: the window behind it need not
    // be repainted each time a new line moves it.
    if (style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
        verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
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
