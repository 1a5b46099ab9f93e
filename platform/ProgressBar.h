#pragma once

#include <QPixmap>
#include <QWidget>

// A progress bar from Min to Max. A new position is painted with the next
// paint of the window, never synchronously, so setting it is cheap.
// Assistive technology sees it as a progress bar (see AccessibleProgressBar).
class TProgressBar : public QWidget
{
    Q_OBJECT

public:
    TProgressBar(QWidget *parent, const QString &name, int left, int top, int width, int height);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    void SetMin(int min);
    void SetMax(int max);
    void SetPosition(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void NotifyValue();

    // What the parent shows behind the bar, which shows through the corners
    // of its frame. Painting it from here keeps the bar opaque, so that a new
    // position repaints the bar alone and not its parent. Made on demand.
    QPixmap m_backdrop;

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
