#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;
class TListBox;

// The lines of a list box.
class TStrings
{
public:
    explicit TStrings(TListBox *owner) : m_owner(owner) { }

    void Add(const QString &line);
    void Clear();
    int Count() const;
    QString operator[](int index) const;
#ifdef THREADS_TEST_SEAMS
    // Every line, in order. Test builds only.
    QStringList ToStringList() const;
#endif

private:
    TListBox *m_owner;
};

// A list of text lines, 13 pixels each, appended at the end; the view does not
// scroll to follow new lines. A vertical scroll bar appears once the lines do
// not fit, and scrolls a whole line at a time. A click selects a line.
//
// It is a tab stop. With the focus, Up/Down, PageUp/PageDown and Home/End move
// the selection from the caret line (a line, or a page less one line, at a
// time) and the view scrolls just enough to show the selected line; a focus
// rectangle marks the caret line, the first line until one is selected. Other
// keys go on to the window. A selection stays on its
// line as lines are added; Clear removes it.
//
// While assistive technology listens, a new line is announced when the list
// has the focus, and the labels that describe the list (their texts, the
// result they tell) when the first line after the list was empty comes and
// the list's window is active; see platform_detail::RequestAnnouncement.
//
// Adding a line repaints that line alone when it is in view, and nothing of the
// view otherwise (the scroll bar repaints when its range changes). UI thread
// only.
class TListBox : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int LineHeight = 13;

    TListBox(QWidget *parent, const QString &name, int left, int top, int width, int height);

    TStrings *Items() { return &m_items; }

    // A font of the list's own in place of its window's.
    void SetFont(const QFont &font) { setFont(font); }

    int Count() const { return int(m_lines.size()); }
    // The line at index; an empty string for an index out of range.
    QString Line(int index) const;

    // The selected line, or -1 when none is.
    int Selected() const { return m_selected; }
    void SetSelected(int index);

    // The line the focus rectangle marks and the keys move from: the line
    // selected last, or the first line.
    int Caret() const { return m_caret; }

    // The first line in view (the scroll position).
    int TopLine() const;
    int LinesInView() const;
    // Where line index stands, in the coordinates of viewport(); it may lie
    // outside the viewport.
    QRect LineRect(int index) const;
    // The line under point (viewport coordinates), or -1.
    int LineAt(const QPoint &point) const;

    // Changes at every Clear that removes lines: an index names the same line
    // only while this holds.
    quint64 Generation() const { return m_generation; }

    // Labels that tell what the list shows: their texts, joined, are the
    // list's accessible description. The description is read afresh whenever a
    // line is added or the lines are cleared, and assistive technology is told
    // when it has changed; a caller that changes the labels and then adds the
    // lines is heard in that order.
    //
    // The labels also label the list (an accessible relation, both ways).
    void SetDescribedBy(const QList<QLabel *> &labels);
    QList<QLabel *> DescribedBy() const;
    // The labels' texts as last read; empty without labels, and while the
    // list is empty: the labels tell what its lines show.
    QString Description() const { return m_description; }

    // How many lines the list is being filled with, one at a time (0: not
    // known). Assistive technology hears the newest line while lines come
    // faster than it can say them, and always the last one.
    void SetExpectedCount(int count) { m_expected = count; }

#ifdef THREADS_TEST_SEAMS
    // What tests observe of the list. Test builds only.
signals:
    // After line index has been added at the end.
    void LineAdded(int index);
    // After every line has been removed.
    void Cleared();
    // After the selection has moved to index (-1: no line selected).
    void SelectionChanged(int index);
#endif

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TStrings;

    struct Entry
    {
        QString text;
        // The glyph run of text as painted, elided to elidedTo pixels; made at
        // the first paint of the line.
        QStaticText glyphs;
        int elidedTo = -1;
    };

    void AddLine(const QString &line);
    void ClearLines();
    void UpdateScrollBar();
    void PaintLine(QPainter &painter, int index);
    void PaintFocus(QPainter &painter, int index);
    void SelectAt(const QPoint &point);
    // The line a navigation key leads to from the caret, or -2 for another key.
    int KeyTarget(int key) const;
    void ScrollToShow(int index);
    // Tells assistive technology that the caret line (or the list itself,
    // when it has no lines) has the focus.
    void NotifyFocus();
    void UpdateDescription();

    TStrings m_items;
    std::vector<Entry> m_lines;
    int m_selected = -1;
    int m_caret = 0;
    QList<QPointer<QLabel>> m_describedBy;
    QString m_description;
    int m_expected = 0;
    quint64 m_generation = 0;
};
