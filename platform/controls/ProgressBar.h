#pragma once

#include <QImage>
#include <QPixmap>
#include <QStyleOptionProgressBar>
#include <QWidget>

#include <optional>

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

    // The name a screen reader gives the bar, which has no caption of its own.
    void SetAccessibleName(const QString &name) { setAccessibleName(name); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void NotifyValue();
    // The bar as the style draws it for the current settings, without backdrop.
    QImage RenderBar() const;
    // Asks for a repaint unless the bar would look exactly as it does now.
    void Repaint();
    // Under the Windows style, which draws a bar of whole chunks and at most
    // one part chunk, what the drawn bar depends on: the chunks that the
    // position fills (with min and max); -1 under another style.
    qint64 ChunkKey() const;
    QStyleOptionProgressBar Option() const;

    // What the style option takes from the widget (state, palette, size,
    // direction, font), read once and kept until one of them changes: a
    // change event, the window's activation or deactivation, a move to
    // another screen, the mouse or the focus coming or going, a resize, a
    // show. Reading the state asks whether the window is active, which cost
    // something at every position.
    mutable std::optional<QStyleOptionProgressBar> m_option;
    // The chunks the bar has room for under the Windows style, -1 where it
    // has no chunks, -2 for not yet known; kept as m_option is.
    mutable qint64 m_chunkRoom = -2;
    // Under the Windows style: 1, not: 0, unknown: -1.
    mutable int m_windows = -1;

    // What the parent shows behind the bar, which shows through the corners
    // of its frame. Painting it from here keeps the bar opaque, so that a new
    // position repaints the bar alone and not its parent. Made on demand.
    QPixmap m_backdrop;
    // The bar as last asked to be painted; many positions look alike (a
    // chunked bar moves a chunk at a time), and those need no repaint.
    QImage m_lastBar;
    // The same, told by the chunk key where the style has one, without
    // rendering the bar; -2 for none yet.
    qint64 m_lastKey = -2;
    int m_keyMin = 0;
    int m_keyMax = 0;

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
