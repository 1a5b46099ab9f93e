#include "AppFixture.h"

#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace {

// Records the region of every paint of the widgets it watches.
class PaintRecorder : public QObject
{
public:
    void Watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        m_regions.insert(widget, QRegion());
        m_painted.insert(widget, false);
    }
    void Reset()
    {
        for (auto it = m_regions.begin(); it != m_regions.end(); ++it) {
            it.value() = QRegion();
            m_painted[it.key()] = false;
        }
    }
    bool Painted(QWidget *widget) const { return m_painted.value(widget); }
    QRegion Region(QWidget *widget) const { return m_regions.value(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            m_regions[widget] += static_cast<QPaintEvent *>(event)->region();
            m_painted[widget] = true;
        }
        return false;
    }

private:
    QHash<QWidget *, QRegion> m_regions;
    QHash<QWidget *, bool> m_painted;
};

// Runs the repaints that updates so far have asked for.
void Flush()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QString Line(int i)
{
    return ElementLine(uint32_t(i + 1), -i);
}

} // namespace

// The list box of the "Thread A" window: its lines, scrolling, selection, and
// what it repaints.
class tst_ListBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linesAndScrollBar_data();
    void linesAndScrollBar();
    void addRepaintsOnlyTheNewLine();
    void scrollBarInPartsLooksWhole();
    void clickSelectsALine();
    void clearEmptiesTheView();
    void activationFocusesTheList();
    void keysMoveTheSelection_data();
    void keysMoveTheSelection();
    void selectionStaysAsLinesComeAndClearRemovesIt();
    void otherKeysGoToTheWindow();
    void focusRectangleMarksTheCaret();

private:
    AppFixture *m_fixture = nullptr;
    TListBox *m_list = nullptr;
};

void tst_ListBox::init()
{
    m_fixture = new AppFixture;
    m_list = Form2->ListBoxA;
    Form2->SetAlphaBlend(false);
    Form2->Widget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2->Widget()));
}

void tst_ListBox::cleanup()
{
    delete m_fixture;
    m_fixture = nullptr;
}

void tst_ListBox::linesAndScrollBar_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("scrollBar");
    // 217 px, less the frame, holds 16 whole lines.
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("as many as fit") << 16 << false;
    QTest::newRow("one more than fit") << 17 << true;
    QTest::newRow("a hundred") << 100 << true;
}

// Lines come in at the end in order; the view stays at the top and a scroll
// bar appears once they no longer fit, scrolling a line at a time.
void tst_ListBox::linesAndScrollBar()
{
    QFETCH(int, lines);
    QFETCH(bool, scrollBar);

    QStringList expected;
    for (int i = 0; i < lines; ++i) {
        m_list->Items()->Add(Line(i));
        expected << Line(i);
    }
    Flush();
    QCOMPARE(m_list->Items()->Count(), lines);
    QCOMPARE(m_list->Items()->ToStringList(), expected);
    if (lines > 0)
        QCOMPARE((*m_list->Items())[lines - 1], expected.last());
    QCOMPARE((*m_list->Items())[lines], QString());
    QCOMPARE((*m_list->Items())[-1], QString());
    QCOMPARE(m_list->TopLine(), 0);
    QCOMPARE(m_list->verticalScrollBar()->isVisible(), scrollBar);
    QCOMPARE(m_list->verticalScrollBar()->maximum(), qMax(0, lines - 16));

    if (scrollBar) {
        m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
        QCOMPARE(m_list->TopLine(), lines - 16);
        QCOMPARE(m_list->LineRect(lines - 1).bottom() < m_list->viewport()->height(), true);
        // A line added at the end leaves the scrolled view where it is.
        m_list->Items()->Add(Line(lines));
        QCOMPARE(m_list->TopLine(), lines - 16);
        QCOMPARE(m_list->verticalScrollBar()->maximum(), lines + 1 - 16);
    }
}

// A new line in view repaints its own rectangle; one below the view repaints
// only the scroll bar, never the view, the frame or the window behind.
void tst_ListBox::addRepaintsOnlyTheNewLine()
{
    PaintRecorder paints;
    QWidget *viewport = m_list->viewport();
    QScrollBar *bar = m_list->verticalScrollBar();
    for (QWidget *w : {Form2->Widget(), static_cast<QWidget *>(Form2->GroupBoxA),
                       static_cast<QWidget *>(m_list), viewport, static_cast<QWidget *>(bar)})
        paints.Watch(w);

    for (int i = 0; i < 20; ++i) {
        Flush();
        paints.Reset();
        m_list->Items()->Add(Line(i));
        Flush();
        const QString at = QStringLiteral("line %1").arg(i + 1);
        if (i == 16) {
            // The scroll bar comes in: the view narrows and repaints whole.
            QVERIFY2(bar->isVisible(), qPrintable(at));
            continue;
        }
        const QRect line = m_list->LineRect(i) & viewport->rect();
        QCOMPARE(paints.Region(viewport), line.isEmpty() ? QRegion() : QRegion(line));
        QVERIFY2(!paints.Painted(m_list), qPrintable(at));
        QVERIFY2(!paints.Painted(Form2->GroupBoxA), qPrintable(at));
        QVERIFY2(!paints.Painted(Form2->Widget()), qPrintable(at));
        QCOMPARE(paints.Painted(bar), i > 16);
        // Under the classic style only the part of the slider that moved; on
        // a screen scaled by a fraction the whole bar.
        const qreal ratio = bar->devicePixelRatio();
        if (i > 17 && ratio == qreal(qRound(ratio)))
            QVERIFY2(!(QRegion(bar->rect()) - paints.Region(bar)).isEmpty(), qPrintable(at));
        else if (i > 17 && paints.Painted(bar))
            QCOMPARE(paints.Region(bar), QRegion(bar->rect()));
    }
}

// The scroll bar, repainted piece by piece as the lines come in, shows on
// screen what it shows when it is then repainted whole, whether the view is
// at the top or scrolled to the end. CTest runs it on screens scaled by
// fractions too, offscreen and on X, where the grab reads what the server
// shows: a flush that leaves out a device pixel the paint changed shows there.
void tst_ListBox::scrollBarInPartsLooksWhole()
{
    QScrollBar *bar = m_list->verticalScrollBar();
    QWidget *window = m_list->window();
    // The bar as the window shows it, every device pixel it touches.
    const auto shownBar = [&] {
        const qreal ratio = window->devicePixelRatio();
        const QRect at
                = QRectF(QPointF(bar->mapTo(window, QPoint())) * ratio, QSizeF(bar->size()) * ratio)
                          .toAlignedRect();
        return window->screen()
                ->grabWindow(window->winId())
                .toImage()
                .copy(at)
                .convertToFormat(QImage::Format_RGB32);
    };
    const auto check = [&](const QString &when) {
        Flush();
        const QImage inParts = shownBar();
        bar->repaint();
        const QImage whole = shownBar();
        QVERIFY2(inParts == whole, qPrintable(when));
    };
    for (int i = 0; i < 100; ++i) {
        m_list->Items()->Add(Line(i));
        Flush();
        if (i % 10 == 9 && bar->isVisible())
            check(QStringLiteral("%1 lines").arg(i + 1));
    }
    bar->setValue(bar->maximum());
    for (int i = 100; i < 140; ++i) {
        m_list->Items()->Add(Line(i));
        Flush();
    }
    check(QStringLiteral("scrolled, 140 lines"));
}

void tst_ListBox::clickSelectsALine()
{
    QSignalSpy selections(m_list, &TListBox::SelectionChanged);
    for (int i = 0; i < 30; ++i)
        m_list->Items()->Add(Line(i));
    Flush();
    QCOMPARE(m_list->Selected(), -1);

    const auto at = [&](int line) {
        return m_list->LineRect(line).center();
    };
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at(2));
    QCOMPARE(m_list->Selected(), 2);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at(5));
    QCOMPARE(m_list->Selected(), 5);
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, at(7));
    QCOMPARE(m_list->Selected(), 5);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(5));
    QCOMPARE(m_list->Selected(), -1);
    QCOMPARE(selections.count(), 3);

    // Scrolled, the click selects the line it lands on.
    m_list->verticalScrollBar()->setValue(10);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(20, 1));
    QCOMPARE(m_list->Selected(), 10);

    // Below the last line there is nothing to select.
    m_list->Items()->Clear();
    for (int i = 0; i < 3; ++i)
        m_list->Items()->Add(Line(i));
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at(1));
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at(8));
    QCOMPARE(m_list->Selected(), 1);
}

// Clear takes the lines, the selection and the scroll position, and repaints
// the whole view.
void tst_ListBox::clearEmptiesTheView()
{
    for (int i = 0; i < 40; ++i)
        m_list->Items()->Add(Line(i));
    m_list->SetSelected(3);
    m_list->verticalScrollBar()->setValue(12);
    Flush();
    PaintRecorder paints;
    paints.Watch(m_list->viewport());
    QSignalSpy cleared(m_list, &TListBox::Cleared);

    m_list->Items()->Clear();
    Flush();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(m_list->Items()->Count(), 0);
    QCOMPARE(m_list->Items()->ToStringList(), QStringList());
    QCOMPARE(m_list->Selected(), -1);
    QCOMPARE(m_list->TopLine(), 0);
    QVERIFY(!m_list->verticalScrollBar()->isVisible());
    QCOMPARE(paints.Region(m_list->viewport()), QRegion(m_list->viewport()->rect()));

    // Lines added afterwards start again at the top, unselected.
    m_list->Items()->Add(Line(0));
    QCOMPARE(m_list->Items()->ToStringList(), QStringList(Line(0)));
    QCOMPARE(m_list->Selected(), -1);
}

// A result window's list is its only tab stop: activating the window gives it
// the focus.
void tst_ListBox::activationFocusesTheList()
{
    QCOMPARE(m_list->focusPolicy(), Qt::StrongFocus);
    Form2->Widget()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form2->Widget()));
    QCOMPARE(QApplication::focusWidget(), m_list);
    QTest::keyClick(m_list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_list);
}

void tst_ListBox::keysMoveTheSelection_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("top");
    // 40 lines, 16 in view; a page key moves 15 lines. The caret starts on the
    // first line, unselected.
    const int up = Qt::Key_Up, down = Qt::Key_Down, pageUp = Qt::Key_PageUp,
              pageDown = Qt::Key_PageDown, home = Qt::Key_Home, end = Qt::Key_End;
    QTest::newRow("Down from the unselected first line") << QList<int>{down} << 1 << 0;
    QTest::newRow("Up at the first line selects it") << QList<int>{up} << 0 << 0;
    QTest::newRow("Home selects the first line") << QList<int>{home} << 0 << 0;
    QTest::newRow("Down, Up") << QList<int>{down, down, up} << 1 << 0;
    QTest::newRow("Down to the last line in view") << QList<int>(15, down) << 15 << 0;
    QTest::newRow("Down past the view scrolls a line") << QList<int>(16, down) << 16 << 1;
    QTest::newRow("PageDown") << QList<int>{pageDown} << 15 << 0;
    QTest::newRow("PageDown twice") << QList<int>{pageDown, pageDown} << 30 << 15;
    QTest::newRow("PageDown stops at the end") << QList<int>(3, pageDown) << 39 << 24;
    QTest::newRow("End") << QList<int>{end} << 39 << 24;
    QTest::newRow("End, Down stays") << QList<int>{end, down} << 39 << 24;
    QTest::newRow("End, PageUp") << QList<int>{end, pageUp} << 24 << 24;
    QTest::newRow("End, PageUp twice") << QList<int>{end, pageUp, pageUp} << 9 << 9;
    QTest::newRow("End, Up") << QList<int>{end, up} << 38 << 24;
    QTest::newRow("End, Home") << QList<int>{end, home} << 0 << 0;
    QTest::newRow("PageUp stops at the start") << QList<int>{pageDown, pageUp, pageUp} << 0 << 0;
    QTest::newRow("Up above the view scrolls back")
            << (QList<int>{end, pageUp} + QList<int>(2, up)) << 22 << 22;
}

// The keys move the selection from the caret line and scroll the view just
// enough to show the line selected.
void tst_ListBox::keysMoveTheSelection()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, selected);
    QFETCH(int, top);
    for (int i = 0; i < 40; ++i)
        m_list->Items()->Add(Line(i));
    QCOMPARE(m_list->LinesInView(), 16);
    m_list->setFocus();
    for (int key : keys)
        QTest::keyClick(m_list, Qt::Key(key));
    QCOMPARE(m_list->Selected(), selected);
    QCOMPARE(m_list->Caret(), selected);
    QCOMPARE(m_list->TopLine(), top);
    const QRect line = m_list->LineRect(selected);
    QVERIFY(m_list->viewport()->rect().contains(line));
}

// New lines never move the view or the selection; Clear removes the
// selection and puts the caret back on the first line.
void tst_ListBox::selectionStaysAsLinesComeAndClearRemovesIt()
{
    for (int i = 0; i < 20; ++i)
        m_list->Items()->Add(Line(i));
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_End);
    QTest::keyClick(m_list, Qt::Key_Up);
    QCOMPARE(m_list->Selected(), 18);
    QCOMPARE(m_list->TopLine(), 4);
    for (int i = 20; i < 60; ++i)
        m_list->Items()->Add(Line(i));
    QCOMPARE(m_list->Selected(), 18);
    QCOMPARE(m_list->TopLine(), 4);
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->Selected(), 19);

    m_list->Items()->Clear();
    QCOMPARE(m_list->Selected(), -1);
    QCOMPARE(m_list->Caret(), 0);
    // Keys on an empty list select nothing.
    QTest::keyClick(m_list, Qt::Key_Down);
    QTest::keyClick(m_list, Qt::Key_End);
    QCOMPARE(m_list->Selected(), -1);
    m_list->Items()->Add(Line(0));
    m_list->Items()->Add(Line(1));
    QCOMPARE(m_list->Selected(), -1);
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->Selected(), 1);
}

// Keys the list does not use, and its keys with a modifier, reach the window
// (Esc and Enter act there).
void tst_ListBox::otherKeysGoToTheWindow()
{
    class KeyRecorder : public QObject
    {
    public:
        QList<int> keys;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::KeyPress && key->key() != Qt::Key_Control)
                keys << key->key();
            return false;
        }
    } recorder;
    for (int i = 0; i < 20; ++i)
        m_list->Items()->Add(Line(i));
    m_list->setFocus();
    Form2->Widget()->installEventFilter(&recorder);
    QTest::keyClick(m_list, Qt::Key_Escape);
    QTest::keyClick(m_list, Qt::Key_Return);
    QTest::keyClick(m_list, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(m_list, Qt::Key_Down);
    Form2->Widget()->removeEventFilter(&recorder);
    QCOMPARE(recorder.keys, QList<int>({Qt::Key_Escape, Qt::Key_Return, Qt::Key_Down}));
    QCOMPARE(m_list->Selected(), 1);
}

// With the focus, the caret line carries a focus rectangle; without, the same
// line looks as it did before.
void tst_ListBox::focusRectangleMarksTheCaret()
{
    for (int i = 0; i < 20; ++i)
        m_list->Items()->Add(Line(i));
    m_list->SetSelected(2);
    // The lines in the grab's device pixels: the caret line's with every
    // pixel it touches, the other's with only those wholly inside it.
    const qreal ratio = m_list->viewport()->devicePixelRatio();
    const auto device = [ratio](const QRect &rect) {
        return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio);
    };
    const QRect caret = device(m_list->LineRect(2)).toAlignedRect();
    const QRectF otherF = device(m_list->LineRect(5));
    const QRect other(QPoint(qCeil(otherF.left()), qCeil(otherF.top())),
                      QPoint(qFloor(otherF.right()) - 1, qFloor(otherF.bottom()) - 1));
    m_list->clearFocus();
    const QImage unfocused = m_list->viewport()->grab().toImage();
    m_list->setFocus();
    QVERIFY(m_list->hasFocus());
    const QImage focused = m_list->viewport()->grab().toImage();
    QVERIFY(unfocused.copy(caret) != focused.copy(caret));
    QCOMPARE(unfocused.copy(other), focused.copy(other));

    // An empty list with the focus marks where its first line will stand.
    m_list->Items()->Clear();
    const QImage empty = m_list->viewport()->grab().toImage();
    m_list->clearFocus();
    QVERIFY(empty != m_list->viewport()->grab().toImage());
}

QTEST_MAIN(tst_ListBox)
#include "tst_listbox.moc"
