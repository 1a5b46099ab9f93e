/*
 * Checks what a screen reader would find in the four windows and do to them through QAccessible:
 * names, roles, values, actions and children. Each test fetches interfaces from live widgets with
 * Iface, acts through them or through the widget, and compares the two sides, so that neither can
 * change without the other. The spin button tests also count the changing events, which tells a
 * walk in steps from a jump to the target. Their numbers count on N starting at 10 and T at 100,
 * so no test may meet values another has left behind.
 */
#include "AppFixture.h"

#include <QAccessible>
#include <QtTest>

#include <functional>

namespace {

// Qt keeps the interface in its own cache, so callers must not delete it. It may be null, which is
// why several tests verify it before use.
QAccessibleInterface *Iface(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every interface below root, depth first.
void Walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        // A null child is passed over together with whatever would be below it.
        if (!child)
            continue;
        // A parent is visited before its children and siblings go in index order, so names
        // collected on the way come out in the order of the tree. The root itself is not visited.
        visit(child);
        Walk(child, visit);
    }
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is no test itself:
// it fills the table for the slot it is named after, which then runs once for each row.
class tst_Accessible : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void everyControlIsNamed();
    void roles_data();
    void roles();
    void spinButtonSetValue_data();
    void spinButtonSetValue();
    void spinButtonRefusedMoveEnds();
    void spinButtonActionsPress();
    void progressBarShowsPosition();
    void listLinesAndLabelsReadable();
    void listLinesFollowClearAndSelection();
    void tabMovesBetweenButtonsOnly();
};

void tst_Accessible::everyControlIsNamed()
{
    // The two lists are matched by index, so a form and its caption must keep the same place in
    // both.
    const QList<TForm *> forms = {Form1, Form2, Form3, Form4};
    const QStringList captions = {"Threads", "Thread A", "Thread B", "Thread C"};
    for (int f = 0; f < forms.size(); ++f) {
        QAccessibleInterface *window = Iface(forms[f]);
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), captions[f]);
        QStringList unnamed;
        Walk(window, [&](QAccessibleInterface *iface) {
            // A name of nothing but spaces counts as missing. Offenders are gathered rather than
            // failed at once, so one run names every unnamed control of the window.
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << iface->object()->objectName();
        });
        QVERIFY2(unnamed.isEmpty(), qPrintable(captions[f] + ": " + unnamed.join(", ")));
    }
    // The walk above only proves that some name is there; these comparisons pin the exact words
    // for single controls.
    QCOMPARE(Iface(Form1->UpDownN)->text(QAccessible::Name),
             QStringLiteral("Количество элементов массива"));
    QCOMPARE(Iface(Form1->UpDownT)->text(QAccessible::Name),
             QStringLiteral("Интервал создания элементов"));
    QCOMPARE(Iface(Form1->ProgressBarThreads)->text(QAccessible::Name),
             QStringLiteral("Ход заполнения массива"));
    QCOMPARE(Iface(Form2->ListBoxA)->text(QAccessible::Name), QStringLiteral("Создаваемый массив"));
    QCOMPARE(Iface(Form3->ListBoxB)->text(QAccessible::Name), QStringLiteral("Палиндромы"));
    QCOMPARE(Iface(Form4->ListBox1)->text(QAccessible::Name),
             QStringLiteral("Отсортированный массив"));
    QCOMPARE(Iface(Form1->BitBtnStop)->text(QAccessible::Name),
             QStringLiteral("Завершение потоков"));
}

// The hasValue column tells whether a control of that role must offer a value interface, as the
// spin boxes and the progress bar do, or must have none.
void tst_Accessible::roles_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("hasValue");
    QTest::newRow("UpDownN") << "UpDownN" << int(QAccessible::SpinBox) << true;
    QTest::newRow("UpDownT") << "UpDownT" << int(QAccessible::SpinBox) << true;
    QTest::newRow("ProgressBarThreads")
            << "ProgressBarThreads" << int(QAccessible::ProgressBar) << true;
    QTest::newRow("Label2") << "Label2" << int(QAccessible::StaticText) << false;
    QTest::newRow("BitBtnStart") << "BitBtnStart" << int(QAccessible::Button) << false;
    QTest::newRow("Form1") << "Form1" << int(QAccessible::Window) << false;
}

void tst_Accessible::roles()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(bool, hasValue);
    // findChild looks only below Form1, so the form's own name has to be handled apart.
    QObject *object
            = control == QLatin1String("Form1") ? Form1 : Form1->findChild<QObject *>(control);
    QVERIFY(object);
    QAccessibleInterface *iface = Iface(object);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    // This fails both ways: when a control with a value lacks the interface and when a plain
    // label, button or window has one.
    QCOMPARE(iface->valueInterface() != nullptr, hasValue);
}

// The presses column is the distance in whole steps, 1 for N and 100 for T. N from 10 to 25 takes
// 15 presses, and T from 100 to 10000 takes 99.
void tst_Accessible::spinButtonSetValue_data()
{
    QTest::addColumn<bool>("isN");
    QTest::addColumn<double>("requested");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("label");

    QTest::newRow("N up") << true << 25.0 << 25 << 15 << "N = 25 элемент(ов)";
    QTest::newRow("N down") << true << 3.0 << 3 << 7 << "N = 3 элемент(ов)";
    // Requests outside the range end at its limit: from 10 down to 1 is 9 presses, and in the next
    // row from 10 up to 100 is 90.
    QTest::newRow("N below Min") << true << -7.0 << 1 << 9 << "N = 1 элемент(ов)";
    QTest::newRow("N above Max") << true << 1e9 << 100 << 90 << "N = 100 элемент(ов)";
    // A fraction is rounded to the nearest whole value first: 11.6 becomes 12, two presses from
    // 10.
    QTest::newRow("N rounds") << true << 11.6 << 12 << 2 << "N = 12 элемент(ов)";
    QTest::newRow("N unchanged") << true << 10.0 << 10 << 0 << "N = 10 элемент(ов)";
    // One press takes T from 100 to 200; a second would reach 300 and pass the 250 asked for.
    QTest::newRow("T between steps, up") << false << 250.0 << 200 << 1 << "T = 200 милисекунд";
    // Even the first press would land on 200, past 199, so nothing moves.
    QTest::newRow("T short of a step") << false << 199.0 << 100 << 0 << "T = 100 милисекунд";
    QTest::newRow("T to Max") << false << 10000.0 << 10000 << 99 << "T = 10000 милисекунд";
    QTest::newRow("T below Min") << false << 0.0 << 100 << 0 << "T = 100 милисекунд";
}

// Setting the value goes through the arrows: one changing event per step,
// never past the value asked for, never out of Min … Max.
void tst_Accessible::spinButtonSetValue()
{
    QFETCH(bool, isN);
    QFETCH(double, requested);
    QFETCH(int, expected);
    QFETCH(int, presses);
    QFETCH(QString, label);

    TUpDown *upDown = isN ? Form1->UpDownN : Form1->UpDownT;
    TLabel *shown = isN ? Form1->Label2 : Form1->Label4;
    int events = 0;
    // The handler in place is copied and called from the new one, so that counting does not take
    // away what the program does at each step.
    auto handler = upDown->OnChanging;
    // The lambda holds events and handler by reference, so the control must not be moved through
    // it once this method has returned.
    upDown->OnChanging = [&](TObject *sender, bool &allow, int value) {
        ++events;
        handler(sender, allow, value);
    };
    Iface(upDown)->valueInterface()->setCurrentValue(requested);
    // One request has to show up alike in the control, its interface, the event count, the label
    // and the value kept in Form1.
    QCOMPARE(upDown->Position(), expected);
    QCOMPARE(Iface(upDown)->valueInterface()->currentValue().toInt(), expected);
    QCOMPARE(events, presses);
    QCOMPARE(shown->Caption(), label);
    QCOMPARE(isN ? Form1->N.load() : Form1->T.load(), uint32_t(expected));
}

// A walk to the target must stop when a step is refused. From 10 to 50 there are 40 steps, but
// only the first is tried; a loop that waited for the position to change would not end.
void tst_Accessible::spinButtonRefusedMoveEnds()
{
    int events = 0;
    Form1->UpDownN->OnChanging = [&](TObject *, bool &allow, int) {
        ++events;
        allow = false;
    };
    Iface(Form1->UpDownN)->valueInterface()->setCurrentValue(50);
    QCOMPARE(Form1->UpDownN->Position(), 10);
    QCOMPARE(events, 1);

    // A disabled control must not even raise the event, whether it is set by value or by action,
    // so the count stays at 1.
    Form1->UpDownN->setEnabled(false);
    Iface(Form1->UpDownN)->valueInterface()->setCurrentValue(50);
    Iface(Form1->UpDownN)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(events, 1);
}

void tst_Accessible::spinButtonActionsPress()
{
    QAccessibleActionInterface *actions = Iface(Form1->UpDownT)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    // Each action is one press: two increases take T from 100 to 300, and the decrease below
    // brings it to 200.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(Form1->Label4->Caption(), QStringLiteral("T = 300 милисекунд"));
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    QCOMPARE(Form1->UpDownT->Position(), 200);
    QCOMPARE(Form1->Label4->Caption(), QStringLiteral("T = 200 милисекунд"));

    // The arrows themselves are named buttons that press.
    QAccessibleInterface *spin = Iface(Form1->UpDownT);
    QCOMPARE(spin->childCount(), 2);
    QCOMPARE(spin->child(0)->text(QAccessible::Name), QStringLiteral("Уменьшить"));
    QCOMPARE(spin->child(1)->text(QAccessible::Name), QStringLiteral("Увеличить"));
    // Child 0 is the decreasing arrow, so pressing it takes T from 200 to 100.
    spin->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(Form1->Label4->Caption(), QStringLiteral("T = 100 милисекунд"));
}

void tst_Accessible::progressBarShowsPosition()
{
    TProgressBar *bar = Form1->ProgressBarThreads;
    // The value interface is fetched before the bar is changed, so it has to read the bar at each
    // call and not hold a copy.
    QAccessibleValueInterface *value = Iface(bar)->valueInterface();
    bar->SetMax(8);
    bar->SetPosition(2);
    QCOMPARE(value->currentValue().toInt(), 2);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 8);
    // The text is the share of the maximum: 2 of 8 is 25%.
    QCOMPARE(Iface(bar)->text(QAccessible::Value), QStringLiteral("25%"));
    QVERIFY(Iface(bar)->state().readOnly);
    // The bar only reports, so a value set from outside has to be ignored and the position stays
    // at 2.
    value->setCurrentValue(7);
    QCOMPARE(bar->Position(), 2);
    // A position past the maximum reads as full, as it is drawn.
    bar->SetPosition(9);
    // Without the limit, position 9 of 8 would be told as 9 and as more than 100%.
    QCOMPARE(value->currentValue().toInt(), 8);
    QCOMPARE(Iface(bar)->text(QAccessible::Value), QStringLiteral("100%"));
}

void tst_Accessible::listLinesAndLabelsReadable()
{
    // The lines are put straight into the list, so no worker has to run for this test.
    Form2->ListBoxA->Items()->Add(QStringLiteral("A[1] = -417"));
    Form2->ListBoxA->Items()->Add(QStringLiteral("A[2] = 5"));
    QStringList lines;
    Walk(Iface(Form2->ListBoxA), [&](QAccessibleInterface *iface) {
        // The role filter leaves out whatever else the tree may hold below the list.
        if (iface->role() == QAccessible::ListItem)
            lines << iface->text(QAccessible::Name);
    });
    QCOMPARE(lines, QStringList({"A[1] = -417", "A[2] = 5"}));

    Form1->Label2->SetCaption(QStringLiteral("N = 42 элемент(ов)"));
    QCOMPARE(Iface(Form1->Label2)->text(QAccessible::Name), QStringLiteral("N = 42 элемент(ов)"));
    // The expected name keeps the caption's trailing space, so the text must come through
    // untrimmed.
    QCOMPARE(Iface(Form4->Labelmin)->text(QAccessible::Name), QStringLiteral("минимальный - "));
}

// The children of a list are its lines alone, as they stand now: a line
// read before a Clear is gone after it, and the selected line reads so.
void tst_Accessible::listLinesFollowClearAndSelection()
{
    TListBox *list = Form4->ListBox1;
    // Twenty lines are more than the list shows at once, which the offscreen checks below depend
    // on.
    for (int i = 1; i <= 20; ++i)
        list->Items()->Add(ElementLine(uint32_t(i), i));
    QAccessibleInterface *iface = Iface(list);
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->childCount(), 20);
    QAccessibleInterface *first = iface->child(0);
    QCOMPARE(first->role(), QAccessible::ListItem);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("A[1] = 1"));
    // child and indexOfChild must undo each other, and the line must lead back to the very
    // interface it came from.
    QCOMPARE(iface->indexOfChild(first), 0);
    QCOMPARE(first->parent(), iface);
    QCOMPARE(iface->child(19)->text(QAccessible::Name), QStringLiteral("A[20] = 20"));
    // Valid indexes run from 0 to 19, so 20 is the first that must give null.
    QVERIFY(!iface->child(20));
    QVERIFY(!first->state().offscreen);
    QVERIFY(iface->child(19)->state().offscreen);

    // The index counts from zero, so this selects the second line.
    list->SetSelected(1);
    QVERIFY(iface->child(1)->state().selected);
    QVERIFY(!first->state().selected);

    list->Items()->Clear();
    QCOMPARE(iface->childCount(), 0);
    // The interface is asked after its line has gone, so it has to outlive the line and report
    // itself invalid.
    QVERIFY(!first->isValid());
    list->Items()->Add(QStringLiteral("A[1] = -5"));
    QCOMPARE(iface->childCount(), 1);
    // The new line takes index 0, which the cleared one had; it must get a valid interface with
    // its own text, not the stale one.
    QAccessibleInterface *again = iface->child(0);
    QVERIFY(again->isValid());
    QCOMPARE(again->text(QAccessible::Name), QStringLiteral("A[1] = -5"));
    QVERIFY(!again->state().selected);
    QCOMPARE(iface->indexOfChild(again), 0);
}

void tst_Accessible::tabMovesBetweenButtonsOnly()
{
    QStringList tabStops;
    // Focus policies are sets of bits and a strong policy contains the Tab bit, hence the mask and
    // not an equality test.
    for (QWidget *w : Form1->findChildren<QWidget *>()) {
        if (w->focusPolicy() & Qt::TabFocus)
            tabStops << w->objectName();
    }
    // findChildren follows the object tree, not the Tab order, so the names are sorted to compare
    // them as a set.
    tabStops.sort();
    QCOMPARE(tabStops, QStringList({"BitBtnStart", "BitBtnStop"}));

    Form1->Show();
    QApplication::setActiveWindow(Form1);
    // Keyboard focus belongs to the active window, so the key presses have to wait until Form1 is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStart);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStop);
    // With two stops, a second Tab wraps from Stop to Start, and Shift+Tab then wraps backwards to
    // Stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStart);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStop);
}

QTEST_MAIN(tst_Accessible)
#include "tst_accessible.moc"
