#include "ListBox.h"

#include "AccessibleEvents.h"

#include <QAccessible>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include <optional>

namespace {

// The list's scroll bar. Each new line past the view changes its range; it
// repaints only when that changes what it shows. Under the Windows style,
// whose slider is a flat bevelled button over a fixed pattern, it repaints
// only the part of the slider that moved, and then draws only the parts of
// the bar (slider, pages, arrows) that the repaint touches; on a screen
// scaled by a fraction it repaints the whole bar.
class LineScrollBar : public QScrollBar
{
public:
    explicit LineScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) { }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderRangeChange && change != SliderStepsChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        const Look now = Current();
        if (!m_painted.valid || !now.SameEnds(m_painted)) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (now.slider == m_painted.slider)
            return;
        if (!InParts()) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A bevelled button of the same width is the same from one end to the
        // other, its bevels included, but for a few rows at each end: where
        // an end stays, so does the slider up to the other end, less the rows
        // of that end's bevel; elsewhere only the face, off the bevels, stays.
        const QRect &was = m_painted.slider;
        const QRect &is = now.slider;
        const int bevel = 3;
        QRect still;
        if (was.left() == is.left() && was.right() == is.right()
            && (was.top() == is.top() || was.bottom() == is.bottom())) {
            still = was & is;
            if (was.top() != is.top())
                still.setTop(still.top() + bevel);
            if (was.bottom() != is.bottom())
                still.setBottom(still.bottom() - bevel);
        } else {
            still = (was & is).adjusted(bevel, bevel, -bevel, -bevel);
        }
        QRegion changed = QRegion(is) + QRegion(was);
        if (still.isValid())
            changed -= QRegion(still);
        update(changed);
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (!PaintTouched(event->region()))
            QScrollBar::paintEvent(event);
        m_painted = Current();
    }

    void changeEvent(QEvent *event) override
    {
        m_option.reset();
        m_windows = -1;
        m_ratio = 0;
        QScrollBar::changeEvent(event);
    }

    bool event(QEvent *event) override
    {
        // Sent when the window moves to another screen, whose scale may differ.
        if (event->type() == QEvent::ScreenChangeInternal)
            m_ratio = 0;
        return QScrollBar::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        m_option.reset();
        QScrollBar::resizeEvent(event);
    }

private:
    struct Look
    {
        bool valid = false;
        QRect slider;
        bool atMin = false;
        bool atMax = false;
        bool enabled = false;
        bool SameEnds(const Look &other) const
        {
            return atMin == other.atMin && atMax == other.atMax && enabled == other.enabled;
        }
    };

    bool WindowsStyle() const
    {
        if (m_windows < 0)
            m_windows = style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
        return m_windows == 1;
    }

    // Whether the bar is painted in parts: under the Windows style, on a
    // screen whose scale is a whole number. At a fractional scale a part's
    // edge cuts device pixels, and its bevels reach into the pixels of its
    // neighbour: a part painted alone would leave traces of what stood there.
    bool InParts() const
    {
        if (m_ratio == 0)
            m_ratio = devicePixelRatio();
        return WindowsStyle() && m_ratio == qreal(qRound(m_ratio));
    }

    // The style option the slider's place is reckoned from: the parts that
    // change with the lines (range, steps, position) are filled in afresh,
    // the rest is made again only after a change of size, state, palette or
    // style.
    const QStyleOptionSlider &Option() const
    {
        if (!m_option) {
            m_option.emplace();
            initStyleOption(&*m_option);
        }
        m_option->minimum = minimum();
        m_option->maximum = maximum();
        m_option->sliderPosition = sliderPosition();
        m_option->sliderValue = value();
        m_option->singleStep = singleStep();
        m_option->pageStep = pageStep();
        return *m_option;
    }

    // Draws only the parts of the bar that region touches, where it does not
    // touch them all and no part is held down; false where the whole bar is
    // to be painted as usual.
    bool PaintTouched(const QRegion &region) const
    {
        if (!InParts() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton)
            return false;
        QStyleOptionSlider option;
        initStyleOption(&option);
        QStyle::SubControls touched = QStyle::SC_None;
        bool all = true;
        for (QStyle::SubControl part :
             {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubPage,
              QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast,
              QStyle::SC_ScrollBarSlider}) {
            const QRect rect = style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
            if (rect.isEmpty())
                continue;
            if (region.intersects(rect))
                touched |= part;
            else
                all = false;
        }
        if (all)
            return false;
        option.subControls = touched;
        option.activeSubControls = QStyle::SC_None;
        QPainter painter(const_cast<LineScrollBar *>(this));
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        return true;
    }

    Look Current() const
    {
        const QStyleOptionSlider &option = Option();
        Look look;
        look.valid = true;
        look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                              QStyle::SC_ScrollBarSlider, this);
        look.atMin = value() == minimum();
        look.atMax = value() == maximum();
        look.enabled = isEnabled() && minimum() < maximum();
        return look;
    }

    // What the last paint showed.
    Look m_painted;
    mutable std::optional<QStyleOptionSlider> m_option;
    mutable int m_windows = -1; // under the Windows style: 1, not: 0, unknown: -1
    mutable qreal m_ratio = 0; // the device pixel ratio; 0: to be read again
};

} // namespace

TListBox::TListBox(QWidget *parent, const QString &name, int left, int top, int width, int height)
    : QAbstractScrollArea(parent), m_items(this)
{
    setObjectName(name);
    setGeometry(left, top, width, height);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setVerticalScrollBar(new LineScrollBar(this));
    // The scroll area shows or hides its bar at the next turn of the event
    // loop after each range change, through a call it queues; the list does
    // that itself, at once (UpdateScrollBar), so each new line queues nothing.
    QObject::disconnect(verticalScrollBar(), SIGNAL(rangeChanged(int, int)), this,
                        SLOT(_q_showOrHideScrollBars()));
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBar();
    // A list has no caption of its own: it is named after its group box.
    setAccessibleName(platform_detail::GroupBoxCaption(this));
}

QString TListBox::Line(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return m_lines[size_t(index)].text;
}

void TListBox::SetSelected(int index)
{
    if (index < -1 || index >= Count())
        index = -1;
    if (index == m_selected)
        return;
    const int before = m_selected;
    const int caretBefore = m_caret;
    m_selected = index;
    if (index >= 0)
        m_caret = index;
    for (int line : {before, caretBefore, index}) {
        if (line >= 0)
            viewport()->update(LineRect(line));
    }
    if (index >= 0 && platform_detail::AccessibleListening()) {
        QAccessibleEvent event(this, QAccessible::Selection);
        event.setChild(index);
        platform_detail::Notify(&event);
        if (hasFocus())
            NotifyFocus();
    }
#ifdef THREADS_TEST_SEAMS
    emit SelectionChanged(index);
#endif
}

int TListBox::TopLine() const
{
    return verticalScrollBar()->value();
}

QRect TListBox::LineRect(int index) const
{
    return QRect(0, (index - TopLine()) * LineHeight, viewport()->width(), LineHeight);
}

int TListBox::LineAt(const QPoint &point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    const int index = TopLine() + point.y() / LineHeight;
    return index < Count() ? index : -1;
}

int TListBox::LinesInView() const
{
    return qMax(1, viewport()->height() / LineHeight);
}

void TListBox::AddLine(const QString &line)
{
    const int index = Count();
    m_lines.push_back(Entry{line, QStaticText(), -1});
    UpdateScrollBar();
    const QRect rect = LineRect(index);
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
    UpdateDescription();
    if (platform_detail::AccessibleListening()) {
        QAccessibleEvent event(this, QAccessible::ObjectCreated);
        event.setChild(index);
        platform_detail::Notify(&event);
        // The focus passes from the empty list to its first line.
        if (index == 0 && hasFocus())
            NotifyFocus();
        // The result the labels tell comes with the first line; the line
        // itself is heard only where the user is, in the focused list.
        if (index == 0 && !m_describedBy.isEmpty())
            platform_detail::RequestAnnouncement(this, platform_detail::Announcement::Result,
                                                 m_description);
        if (hasFocus()) {
            const int remaining = m_expected > 0 ? m_expected - Count() : -1;
            platform_detail::RequestAnnouncement(this,
                                                 remaining == 0
                                                         ? platform_detail::Announcement::Last
                                                         : platform_detail::Announcement::Line,
                                                 line, remaining);
        }
    }
#ifdef THREADS_TEST_SEAMS
    emit LineAdded(index);
#endif
}

void TListBox::ClearLines()
{
    if (m_lines.empty())
        return;
    if (platform_detail::AccessibleListening()) {
        for (int i = Count() - 1; i >= 0; --i) {
            QAccessibleEvent event(this, QAccessible::ObjectDestroyed);
            event.setChild(i);
            platform_detail::Notify(&event);
        }
    }
    m_lines.clear();
    m_selected = -1;
    m_caret = 0;
    ++m_generation;
    UpdateScrollBar();
    viewport()->update();
    UpdateDescription();
    if (platform_detail::AccessibleListening() && hasFocus())
        NotifyFocus();
#ifdef THREADS_TEST_SEAMS
    emit Cleared();
#endif
}

void TListBox::UpdateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int inView = LinesInView();
    bar->setPageStep(inView);
    bar->setRange(0, qMax(0, Count() - inView));
    // Shown or hidden at once, not at the next turn of the event loop as the
    // scroll area would: the view is then repainted once, at its new width.
    const Qt::ScrollBarPolicy policy
            = Count() > inView ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

void TListBox::paintEvent(QPaintEvent *event)
{
    if (m_lines.empty()) {
        // An empty list with the focus shows where its first line will stand.
        if (hasFocus()) {
            QPainter painter(viewport());
            PaintFocus(painter, 0);
        }
        return;
    }
    const QRect dirty = event->rect();
    const int top = TopLine();
    const int first = top + qMax(0, dirty.top()) / LineHeight;
    const int last = qMin(Count() - 1, top + qMax(0, dirty.bottom()) / LineHeight);
    if (first > last)
        return;
    QPainter painter(viewport());
    for (int i = first; i <= last; ++i)
        PaintLine(painter, i);
}

namespace {

// The glyph run of a line's text, laid out for painter's font and transform,
// so that painting it lays it out no more.
QStaticText GlyphRun(const QString &text, const QPainter &painter)
{
    QStaticText glyphs(text);
    glyphs.setTextFormat(Qt::PlainText);
    glyphs.setPerformanceHint(QStaticText::AggressiveCaching);
    glyphs.prepare(painter.transform(), painter.font());
    return glyphs;
}

} // namespace

// A line is plain text, painted from a cached glyph run where an item view
// places an item's text, on the selection colour when it is selected.
void TListBox::PaintLine(QPainter &painter, int index)
{
    const QRect rect = LineRect(index);
    const bool selected = index == m_selected;
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
            : isActiveWindow()                      ? QPalette::Active
                                                    : QPalette::Inactive;
    if (selected)
        painter.fillRect(rect, palette().brush(group, QPalette::Highlight));

    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    Entry &entry = m_lines[size_t(index)];
    if (entry.text.isEmpty())
        return;
    const QFontMetrics metrics = fontMetrics();
    if (entry.elidedTo != textRect.width()) {
        // One layout of the line, for the painter as it stands: its width
        // tells whether it fits; only a line that does not is laid out again,
        // elided.
        entry.glyphs = GlyphRun(entry.text, painter);
        if (qRound(entry.glyphs.size().width()) > textRect.width())
            entry.glyphs = GlyphRun(
                    metrics.elidedText(entry.text, Qt::ElideRight, textRect.width()), painter);
        entry.elidedTo = textRect.width();
    }
    const QRect placed = QStyle::alignedRect(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                                             QSize(textRect.width(), metrics.height()), textRect);
    painter.save();
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setClipRect(textRect, Qt::IntersectClip);
    painter.drawStaticText(placed.topLeft(), entry.glyphs);
    painter.restore();
    if (index == m_caret && hasFocus())
        PaintFocus(painter, index);
}

void TListBox::PaintFocus(QPainter &painter, int index)
{
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = LineRect(index);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.backgroundColor
            = palette().color(index == m_selected ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TListBox::SelectAt(const QPoint &point)
{
    const int index = LineAt(point);
    if (index >= 0)
        SetSelected(index);
}

void TListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int index = LineAt(event->position().toPoint());
    // Ctrl+click takes the selection off its line, as in an item view.
    if (index >= 0 && index == m_selected && (event->modifiers() & Qt::ControlModifier))
        SetSelected(-1);
    else if (index >= 0)
        SetSelected(index);
    event->accept();
}

void TListBox::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging with the button held moves the selection along.
    if (event->buttons() & Qt::LeftButton)
        SelectAt(event->position().toPoint());
    event->accept();
}

int TListBox::KeyTarget(int key) const
{
    const int page = LinesInView();
    int target;
    switch (key) {
    case Qt::Key_Up:
        target = m_caret - 1;
        break;
    case Qt::Key_Down:
        target = m_caret + 1;
        break;
    case Qt::Key_PageUp:
        target = m_caret - (page - 1);
        break;
    case Qt::Key_PageDown:
        target = m_caret + (page - 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = Count() - 1;
        break;
    default:
        return -2;
    }
    return qBound(0, target, Count() - 1);
}

void TListBox::ScrollToShow(int index)
{
    const int top = TopLine();
    const int page = LinesInView();
    if (index < top)
        verticalScrollBar()->setValue(index);
    else if (index >= top + page)
        verticalScrollBar()->setValue(index - page + 1);
}

void TListBox::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const int target = plain ? KeyTarget(event->key()) : -2;
    // Not the scroll area's own key handling: it would scroll the view on
    // keys that belong to the window.
    if (target == -2) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_lines.empty())
        return;
    ScrollToShow(target);
    SetSelected(target);
}

void TListBox::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(LineRect(m_caret));
    // Once the focus event for the list itself, which Qt sends after this
    // handler, has gone: the caret line then holds the focus, as in an item
    // view.
    if (platform_detail::AccessibleListening() && !m_lines.empty()) {
        QMetaObject::invokeMethod(
                this,
                [this] {
                    if (hasFocus() && !m_lines.empty() && platform_detail::AccessibleListening())
                        NotifyFocus();
                },
                Qt::QueuedConnection);
    }
}

void TListBox::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update(LineRect(m_caret));
}

void TListBox::NotifyFocus()
{
    QAccessibleEvent event(this, QAccessible::Focus);
    if (!m_lines.empty())
        event.setChild(m_caret);
    platform_detail::Notify(&event);
}

void TListBox::SetDescribedBy(const QList<QLabel *> &labels)
{
    m_describedBy.clear();
    for (QLabel *label : labels) {
        m_describedBy.append(label);
        // A label's buddy is what its accessible relation is made from.
        label->setBuddy(this);
    }
    UpdateDescription();
}

QList<QLabel *> TListBox::DescribedBy() const
{
    QList<QLabel *> labels;
    for (const QPointer<QLabel> &label : m_describedBy) {
        if (label)
            labels.append(label);
    }
    return labels;
}

void TListBox::UpdateDescription()
{
    if (m_describedBy.isEmpty())
        return;
    QStringList texts;
    for (const QPointer<QLabel> &label : std::as_const(m_describedBy)) {
        if (label && !label->text().trimmed().isEmpty())
            texts.append(label->text().trimmed());
    }
    // Nothing while the list is empty: what the labels still show belongs to
    // the lines of before, which are gone.
    const QString description = m_lines.empty() ? QString() : texts.join(QStringLiteral(", "));
    if (description == m_description)
        return;
    m_description = description;
    if (platform_detail::AccessibleListening()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        platform_detail::Notify(&event);
    }
    // The labels tell the result the window shows: its description too, so a
    // screen reader whose focus is on the window itself (an empty list takes
    // none) speaks them as they change.
    window()->setAccessibleDescription(description);
}

void TListBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void TListBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        for (Entry &entry : m_lines)
            entry.elidedTo = -1;
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void TListBox::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TStrings::Add(const QString &line)
{
    m_owner->AddLine(line);
}

void TStrings::Clear()
{
    m_owner->ClearLines();
}

int TStrings::Count() const
{
    return m_owner->Count();
}

QString TStrings::operator[](int index) const
{
    return m_owner->Line(index);
}

#ifdef THREADS_TEST_SEAMS
QStringList TStrings::ToStringList() const
{
    QStringList lines;
    lines.reserve(m_owner->Count());
    for (int i = 0; i < m_owner->Count(); ++i)
        lines.append(m_owner->Line(i));
    return lines;
}
#endif
