#pragma once

#include <QAbstractScrollArea>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <vector>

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
    QStringList ToStringList() const;

private:
    TListBox *m_owner;
};

// A list of text lines, 13 pixels each, appended at the end; the view does not
// scroll to follow new lines. A vertical scroll bar appears once the lines do
// not fit, and scrolls a whole line at a time. A click selects a line.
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

    int Count() const { return int(m_lines.size()); }
    // The line at index; an empty string for an index out of range.
    QString Line(int index) const;

    // The selected line, or -1 when none is.
    int Selected() const { return m_selected; }
    void SetSelected(int index);

    // The first line in view (the scroll position).
    int TopLine() const;
    // Where line index stands, in the coordinates of viewport(); it may lie
    // outside the viewport.
    QRect LineRect(int index) const;
    // The line under point (viewport coordinates), or -1.
    int LineAt(const QPoint &point) const;

    // Changes at every Clear that removes lines: an index names the same line
    // only while this holds.
    quint64 Generation() const { return m_generation; }

signals:
    // After line index has been added at the end.
    void LineAdded(int index);
    // After every line has been removed.
    void Cleared();
    // After the selection has moved to index (-1: no line selected).
    void SelectionChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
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
    int LinesInView() const;
    void PaintLine(QPainter &painter, int index);
    void SelectAt(const QPoint &point);

    TStrings m_items;
    std::vector<Entry> m_lines;
    int m_selected = -1;
    quint64 m_generation = 0;
};
