#include "AccessibleFactory.h"
#include "Announcer.h"
#include "AppFixture.h"

#include <QAccessible>
#include <QtTest>

#include <functional>

namespace {

QAccessibleInterface *Iface(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Shows the form at once, without the fade-in, and makes it the active window;
// false if it did not become active in time.
bool ShowActive(TForm *form)
{
    form->SetAlphaBlend(false);
    form->Widget()->show();
    form->Widget()->activateWindow();
    return QTest::qWaitForWindowActive(form->Widget());
}

// Every interface below root, depth first.
void Walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *child = root->child(i);
        if (!child)
            continue;
        visit(child);
        Walk(child, visit);
    }
}

// The accessibility events the layer's controls send while it lives, in order.
class EventRecorder
{
public:
    struct Event
    {
        QAccessible::Event type;
        QObject *object;
        int child;
        bool operator==(const Event &other) const
        {
            return type == other.type && object == other.object && child == other.child;
        }
    };

    EventRecorder()
    {
        platform_detail::SetAccessibleObserver([this](QAccessibleEvent *event) {
            events.append({event->type(), event->object(), event->child()});
        });
    }
    ~EventRecorder() { platform_detail::SetAccessibleObserver(nullptr); }

    // The events of the given types sent for object.
    QList<Event> Of(QObject *object, const QList<QAccessible::Event> &types) const
    {
        QList<Event> found;
        for (const Event &event : events) {
            if (event.object == object && types.contains(event.type))
                found.append(event);
        }
        return found;
    }

    QList<Event> events;
};

char *toString(const EventRecorder::Event &event)
{
    return QTest::toString(QStringLiteral("(event 0x%1, %2, child %3)")
                                   .arg(int(event.type), 0, 16)
                                   .arg(event.object ? event.object->objectName() : "-")
                                   .arg(event.child));
}

// Counts the activations of each window it watches, in order.
class ActivationRecorder : public QObject
{
public:
    void Watch(QWidget *window) { window->installEventFilter(this); }
    QStringList order;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            order << watched->objectName();
        return false;
    }
};

} // namespace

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
    void listEventsForFocusSelectionAndLines();
    void listFocusEndsOnTheCaretLine();
    void threadCListDescribedByItsLabels();
    void progressBarOffersNoAction();
    void spinButtonsLabelledByTheirLabels();
    void startActivatesThreadCOnly();
    void newLineAnnouncedOnlyWithTheFocus_data();
    void newLineAnnouncedOnlyWithTheFocus();
    void threadCResultsAnnouncedWhileActive();
    void settingsAnnouncedInTheControlWindow_data();
    void settingsAnnouncedInTheControlWindow();
    void startSpeaksNoEarlierResult();
    void stopAnnouncedWhereGiven_data();
    void stopAnnouncedWhereGiven();
    void lastLineOfARunAnnounced();
};

void tst_Accessible::everyControlIsNamed()
{
    const QList<TForm *> forms = {Form1, Form2, Form3, Form4};
    const QStringList captions = {"Threads", "Thread A", "Thread B", "Thread C"};
    for (int f = 0; f < forms.size(); ++f) {
        QAccessibleInterface *window = Iface(forms[f]->Widget());
        QVERIFY(window);
        QCOMPARE(window->text(QAccessible::Name), captions[f]);
        QStringList unnamed;
        Walk(window, [&](QAccessibleInterface *iface) {
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << iface->object()->objectName();
        });
        QVERIFY2(unnamed.isEmpty(), qPrintable(captions[f] + ": " + unnamed.join(", ")));
    }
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
    QObject *object = control == QLatin1String("Form1")
            ? Form1->Widget()
            : Form1->Widget()->findChild<QObject *>(control);
    QVERIFY(object);
    QAccessibleInterface *iface = Iface(object);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->valueInterface() != nullptr, hasValue);
}

void tst_Accessible::spinButtonSetValue_data()
{
    QTest::addColumn<bool>("isN");
    QTest::addColumn<double>("requested");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("label");

    QTest::newRow("N up") << true << 25.0 << 25 << 15 << "N = 25 элемент(ов)";
    QTest::newRow("N down") << true << 3.0 << 3 << 7 << "N = 3 элемент(ов)";
    QTest::newRow("N below Min") << true << -7.0 << 1 << 9 << "N = 1 элемент(ов)";
    QTest::newRow("N above Max") << true << 1e9 << 100 << 90 << "N = 100 элемент(ов)";
    QTest::newRow("N rounds") << true << 11.6 << 12 << 2 << "N = 12 элемент(ов)";
    QTest::newRow("N unchanged") << true << 10.0 << 10 << 0 << "N = 10 элемент(ов)";
    QTest::newRow("T between steps, up") << false << 250.0 << 200 << 1 << "T = 200 милисекунд";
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
    auto handler = upDown->OnChanging;
    upDown->OnChanging = [&](TObject *sender, bool &allow, int value) {
        ++events;
        handler(sender, allow, value);
    };
    Iface(upDown)->valueInterface()->setCurrentValue(requested);
    QCOMPARE(upDown->Position(), expected);
    QCOMPARE(Iface(upDown)->valueInterface()->currentValue().toInt(), expected);
    QCOMPARE(events, presses);
    QCOMPARE(shown->Caption(), label);
    QCOMPARE(isN ? Form1->N.load() : Form1->T.load(), uint32_t(expected));
}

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
    spin->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(Form1->Label4->Caption(), QStringLiteral("T = 100 милисекунд"));
}

void tst_Accessible::progressBarShowsPosition()
{
    TProgressBar *bar = Form1->ProgressBarThreads;
    QAccessibleValueInterface *value = Iface(bar)->valueInterface();
    bar->SetMax(8);
    bar->SetPosition(2);
    QCOMPARE(value->currentValue().toInt(), 2);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 8);
    QCOMPARE(Iface(bar)->text(QAccessible::Value), QStringLiteral("25%"));
    QVERIFY(Iface(bar)->state().readOnly);
    value->setCurrentValue(7);
    QCOMPARE(bar->Position(), 2);
    // A position past the maximum reads as full, as it is drawn.
    bar->SetPosition(9);
    QCOMPARE(value->currentValue().toInt(), 8);
    QCOMPARE(Iface(bar)->text(QAccessible::Value), QStringLiteral("100%"));
}

void tst_Accessible::listLinesAndLabelsReadable()
{
    Form2->ListBoxA->Items()->Add(QStringLiteral("A[1] = -417"));
    Form2->ListBoxA->Items()->Add(QStringLiteral("A[2] = 5"));
    QStringList lines;
    Walk(Iface(Form2->ListBoxA), [&](QAccessibleInterface *iface) {
        if (iface->role() == QAccessible::ListItem)
            lines << iface->text(QAccessible::Name);
    });
    QCOMPARE(lines, QStringList({"A[1] = -417", "A[2] = 5"}));

    Form1->Label2->SetCaption(QStringLiteral("N = 42 элемент(ов)"));
    QCOMPARE(Iface(Form1->Label2)->text(QAccessible::Name), QStringLiteral("N = 42 элемент(ов)"));
    QCOMPARE(Iface(Form4->Labelmin)->text(QAccessible::Name), QStringLiteral("минимальный - "));
}

// The children of a list are its lines alone, as they stand now: a line
// read before a Clear is gone after it, and the selected line reads so.
void tst_Accessible::listLinesFollowClearAndSelection()
{
    TListBox *list = Form4->ListBox1;
    for (int i = 1; i <= 20; ++i)
        list->Items()->Add(ElementLine(uint32_t(i), i));
    QAccessibleInterface *iface = Iface(list);
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->childCount(), 20);
    QAccessibleInterface *first = iface->child(0);
    QCOMPARE(first->role(), QAccessible::ListItem);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("A[1] = 1"));
    QCOMPARE(iface->indexOfChild(first), 0);
    QCOMPARE(first->parent(), iface);
    QCOMPARE(iface->child(19)->text(QAccessible::Name), QStringLiteral("A[20] = 20"));
    QVERIFY(!iface->child(20));
    QVERIFY(!first->state().offscreen);
    QVERIFY(iface->child(19)->state().offscreen);

    list->SetSelected(1);
    QVERIFY(iface->child(1)->state().selected);
    QVERIFY(!first->state().selected);

    list->Items()->Clear();
    QCOMPARE(iface->childCount(), 0);
    QVERIFY(!first->isValid());
    list->Items()->Add(QStringLiteral("A[1] = -5"));
    QCOMPARE(iface->childCount(), 1);
    QAccessibleInterface *again = iface->child(0);
    QVERIFY(again->isValid());
    QCOMPARE(again->text(QAccessible::Name), QStringLiteral("A[1] = -5"));
    QVERIFY(!again->state().selected);
    QCOMPARE(iface->indexOfChild(again), 0);
}

void tst_Accessible::tabMovesBetweenButtonsOnly()
{
    QStringList tabStops;
    for (QWidget *w : Form1->Widget()->findChildren<QWidget *>()) {
        if (w->focusPolicy() & Qt::TabFocus)
            tabStops << w->objectName();
    }
    tabStops.sort();
    QCOMPARE(tabStops, QStringList({"BitBtnStart", "BitBtnStop"}));

    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    QVERIFY(QTest::qWaitForWindowActive(Form1->Widget()));
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStart);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStop);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStart);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStop);
}

// What a screen reader is told as the user moves through a focused list and
// the program adds and clears lines: the line that takes the focus, the
// selection, and each line that comes and goes.
void tst_Accessible::listEventsForFocusSelectionAndLines()
{
    using E = EventRecorder::Event;
    TListBox *list = Form3->ListBoxB;
    QVERIFY(ShowActive(Form3));
    QCOMPARE(QApplication::focusWidget(), list);

    EventRecorder recorder;
    const QList<QAccessible::Event> types
            = {QAccessible::Focus, QAccessible::Selection, QAccessible::ObjectCreated,
               QAccessible::ObjectDestroyed};
    // The first line takes the focus from the empty list; later lines only come.
    list->Items()->Add(QStringLiteral("A[1] - No"));
    list->Items()->Add(QStringLiteral("A[2] - Palindrom"));
    QCOMPARE(recorder.Of(list, types),
             QList<E>({{QAccessible::ObjectCreated, list, 0},
                       {QAccessible::Focus, list, 0},
                       {QAccessible::ObjectCreated, list, 1}}));
    QCOMPARE(Iface(list)->focusChild()->text(QAccessible::Name), QStringLiteral("A[1] - No"));
    QVERIFY(Iface(list)->child(0)->state().focused);

    recorder.events.clear();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(recorder.Of(list, types),
             QList<E>({{QAccessible::Selection, list, 1},
                       {QAccessible::Focus, list, 1},
                       {QAccessible::Selection, list, 0},
                       {QAccessible::Focus, list, 0}}));
    QVERIFY(Iface(list)->child(0)->state().selected);
    QVERIFY(!Iface(list)->child(1)->state().focused);

    // Cleared, the lines go and the focus returns to the list itself.
    recorder.events.clear();
    list->Items()->Clear();
    QCOMPARE(recorder.Of(list, types),
             QList<E>({{QAccessible::ObjectDestroyed, list, 1},
                       {QAccessible::ObjectDestroyed, list, 0},
                       {QAccessible::Focus, list, -1}}));
    QVERIFY(!Iface(list)->focusChild());

    // Without the focus, a selection made by the program moves no focus.
    Form1->Show();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Widget()->isActiveWindow(), 5000);
    list->Items()->Add(QStringLiteral("A[1] - No"));
    recorder.events.clear();
    list->SetSelected(0);
    QCOMPARE(recorder.Of(list, types), QList<E>({{QAccessible::Selection, list, 0}}));
    QVERIFY(!Iface(list)->child(0)->state().focused);
}

// Entering a list leaves the focus on its caret line. Qt tells the focus of
// the list itself as the last step of giving it the focus, so the caret
// line's focus must come after that, not from within it.
void tst_Accessible::listFocusEndsOnTheCaretLine()
{
    using E = EventRecorder::Event;
    TListBox *list = Form3->ListBoxB;
    QVERIFY(ShowActive(Form3));
    for (int i = 0; i < 3; ++i)
        list->Items()->Add(QStringLiteral("A[%1] - No").arg(i + 1));
    list->SetSelected(1);
    list->clearFocus();

    EventRecorder recorder;
    list->setFocus(Qt::OtherFocusReason);
    QVERIFY(list->hasFocus());
    QCOMPARE(recorder.Of(list, {QAccessible::Focus}), QList<E>());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.Of(list, {QAccessible::Focus}),
                              QList<E>({{QAccessible::Focus, list, 1}}), 5000);
    QCOMPARE(Iface(list)->focusChild()->text(QAccessible::Name), QStringLiteral("A[2] - No"));

    // Focus gone again before the turn of the event loop: nothing is told.
    recorder.events.clear();
    list->clearFocus();
    list->setFocus(Qt::OtherFocusReason);
    list->clearFocus();
    QTest::qWait(50);
    QCOMPARE(recorder.Of(list, {QAccessible::Focus}), QList<E>());
}

// The three labels of "Thread C" are the description of its list, and a new
// ordering is told as a change of it before its lines come.
void tst_Accessible::threadCListDescribedByItsLabels()
{
    TListBox *list = Form4->ListBox1;
    // Nothing while the list is empty: the labels tell no result yet.
    QCOMPARE(Iface(list)->text(QAccessible::Description), QString());
    QCOMPARE(Iface(Form4->Widget())->text(QAccessible::Description), QString());
    EventRecorder recorder;
    Form4->Labelmin->SetCaption(QStringLiteral("минимальный - A[1]=-5"));
    Form4->Labelaverage->SetCaption(QStringLiteral("средний - A[2]=7"));
    Form4->Labelmax->SetCaption(QStringLiteral("максимальный - A[3]=900"));
    list->Items()->Add(QStringLiteral("A[1] = -5"));
    const QString heard
            = QStringLiteral("минимальный - A[1]=-5, средний - A[2]=7, максимальный - A[3]=900");
    QCOMPARE(Iface(list)->text(QAccessible::Description), heard);
    // The window tells them too: a screen reader on the window itself (the
    // list is empty while the run goes) hears the results as they come.
    QCOMPARE(Iface(Form4->Widget())->text(QAccessible::Description), heard);
    const auto events
            = recorder.Of(list, {QAccessible::DescriptionChanged, QAccessible::ObjectCreated});
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].type, QAccessible::DescriptionChanged);
    QCOMPARE(events[1].type, QAccessible::ObjectCreated);
    // The labels label the list, after its group box, and each labels it back.
    QStringList labels;
    for (const auto &relation : Iface(list)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QCOMPARE(labels,
             QStringList({"Отсортированный массив", "минимальный - A[1]=-5", "средний - A[2]=7",
                          "максимальный - A[3]=900"}));
    for (TLabel *label : {Form4->Labelmin, Form4->Labelaverage, Form4->Labelmax}) {
        const auto labelled = Iface(label)->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->object(), list);
    }
    // The same labels again tell nothing new.
    recorder.events.clear();
    list->Items()->Add(QStringLiteral("A[2] = 7"));
    QVERIFY(recorder.Of(list, {QAccessible::DescriptionChanged}).isEmpty());

    // A whole run: the description names the run's three values.
    AppFixture::SetUpDown(Form1->UpDownN, 3);
    QVERIFY(AppFixture::RunToEnd());
    const QList<int> values = AppFixture::ValuesOf(list);
    QCOMPARE(values.size(), 3);
    QCOMPARE(Iface(list)->text(QAccessible::Description),
             QStringLiteral("минимальный - A[1]=%1, средний - A[2]=%2, максимальный - A[3]=%3")
                     .arg(values[0])
                     .arg(values[1])
                     .arg(values[2]));
}

// A progress bar only shows: it has a value and no action of its own, and
// what a bridge makes of the value's steps leaves it as it is.
void tst_Accessible::progressBarOffersNoAction()
{
    TProgressBar *bar = Form1->ProgressBarThreads;
    bar->SetMax(10);
    bar->SetPosition(4);
    QAccessibleInterface *iface = Iface(bar);
    QVERIFY(iface->valueInterface());
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(!actions || actions->actionNames().isEmpty());
    iface->valueInterface()->setCurrentValue(5);
    iface->valueInterface()->setCurrentValue(3);
    QCOMPARE(bar->Position(), 4);
    QVERIFY(!iface->state().focusable);
}

// Each spin button is labelled by the label that shows its value, as well as
// by its group box, and each label labels its spin button.
void tst_Accessible::spinButtonsLabelledByTheirLabels()
{
    const QList<QPair<TUpDown *, TLabel *>> pairs
            = {{Form1->UpDownN, Form1->Label2}, {Form1->UpDownT, Form1->Label4}};
    for (const auto &[upDown, label] : pairs) {
        QStringList labels;
        for (const auto &relation : Iface(upDown)->relations(QAccessible::Label))
            labels << relation.first->text(QAccessible::Name);
        QVERIFY2(labels.contains(label->Caption()), qPrintable(labels.join(" | ")));
        const auto labelled = Iface(label)->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->object(), upDown);
    }
    // The relation follows the label's text.
    Form1->UpDownN->Press(TUDBtnType::btNext);
    QStringList labels;
    for (const auto &relation : Iface(Form1->UpDownN)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QVERIFY(labels.contains(QStringLiteral("N = 11 элемент(ов)")));
}

// Start shows the three result windows and activates "Thread C" alone, once:
// the focus does not pass through "Thread A" and "Thread B" on its way, where
// a user would see it and a screen reader announce each.
void tst_Accessible::startActivatesThreadCOnly()
{
    for (TForm *form : {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2),
                        static_cast<TForm *>(Form3), static_cast<TForm *>(Form4)})
        form->SetAlphaBlend(false);
    Form1->Show();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Widget()->isActiveWindow(), 5000);
    ActivationRecorder activations;
    for (TForm *form : {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2),
                        static_cast<TForm *>(Form3), static_cast<TForm *>(Form4)})
        activations.Watch(form->Widget());

    AppFixture::SetUpDown(Form1->UpDownN, 2);
    for (int run = 0; run < 2; ++run) {
        activations.order.clear();
        Form1->BitBtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(Form4->Widget()->isActiveWindow(), 5000);
        QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 20000));
        // Long enough for any activation still asked for to arrive.
        QTest::qWait(300);
        QCOMPARE(activations.order, QStringList({"Form4"}));
        QVERIFY(Form4->Widget()->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), Form4->ListBox1);
        Form1->Widget()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Widget()->isActiveWindow(), 5000);
    }
}

// The four windows shown as at start-up, then form made the active one;
// false if it did not become active.
bool ShowWindowsAndActivate(TForm *form)
{
    for (TForm *each : {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2),
                        static_cast<TForm *>(Form3), static_cast<TForm *>(Form4)})
        each->SetAlphaBlend(false);
    Form1->Show();
    if (!QTest::qWaitFor([] { return Form1->Widget()->isActiveWindow(); }, 5000))
        return false;
    return ShowActive(form);
}

// The announcer of a window, or null while it has announced nothing.
platform_detail::Announcer *AnnouncerOf(TForm *form)
{
    return form->Widget()->findChild<platform_detail::Announcer *>();
}

void tst_Accessible::newLineAnnouncedOnlyWithTheFocus_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<bool>("listFocused");
    QTest::addColumn<bool>("announced");
    QTest::newRow("the list has the focus") << true << true << true;
    QTest::newRow("its window is active, the list has no focus") << true << false << false;
    QTest::newRow("another window is active") << false << true << false;
}

// A screen reader hears a new line only where the user is: in the focused
// list of the active window. Selection and view stay as they are.
void tst_Accessible::newLineAnnouncedOnlyWithTheFocus()
{
    QFETCH(bool, windowActive);
    QFETCH(bool, listFocused);
    QFETCH(bool, announced);
    TListBox *list = Form2->ListBoxA;
    QVERIFY(ShowActive(Form2));
    for (int i = 0; i < 30; ++i)
        list->Items()->Add(QStringLiteral("A[%1] = %1").arg(i + 1));
    list->SetSelected(1);
    if (listFocused)
        list->setFocus(Qt::OtherFocusReason);
    else
        list->clearFocus();
    if (!windowActive)
        QVERIFY(ShowActive(Form3));
    QCOMPARE(list->hasFocus(), windowActive && listFocused);

    EventRecorder recorder; // someone listens
    list->Items()->Add(QStringLiteral("A[31] = -576"));
    if (announced) {
        QVERIFY(AnnouncerOf(Form2));
        QTRY_COMPARE_WITH_TIMEOUT(AnnouncerOf(Form2)->Said(), QStringLiteral("A[31] = -576"), 5000);
        QCOMPARE(QApplication::focusWidget(), list);
    } else {
        QCOMPARE(AnnouncerOf(Form2), nullptr);
    }
    QCOMPARE(list->Selected(), 1);
    QCOMPARE(list->TopLine(), 0);
    QCOMPARE(AnnouncerOf(Form3), nullptr);
}

// The result the labels of "Thread C" tell is announced as its lines come,
// before them, while "Thread C" is active; for an inactive one, nothing.
void tst_Accessible::threadCResultsAnnouncedWhileActive()
{
    TListBox *list = Form4->ListBox1;
    const auto showOrdering = [&](const QString &min) {
        list->Items()->Clear();
        Form4->Labelmin->SetCaption(QStringLiteral("минимальный - A[1]=") + min);
        Form4->Labelaverage->SetCaption(QStringLiteral("средний - A[2]=7"));
        Form4->Labelmax->SetCaption(QStringLiteral("максимальный - A[3]=900"));
        for (const QString &line : {QStringLiteral("A[1] = ") + min, QStringLiteral("A[2] = 7"),
                                    QStringLiteral("A[3] = 900")})
            list->Items()->Add(line);
    };
    EventRecorder recorder;
    QVERIFY(ShowActive(Form3));
    Form4->Widget()->show();
    showOrdering(QStringLiteral("-5"));
    QCOMPARE(AnnouncerOf(Form4), nullptr);

    QVERIFY(ShowActive(Form4));
    list->setFocus(Qt::OtherFocusReason);
    QVERIFY(list->hasFocus());
    showOrdering(QStringLiteral("-913"));
    QVERIFY(AnnouncerOf(Form4));
    QSignalSpy announced(AnnouncerOf(Form4), &platform_detail::Announcer::Announced);
    QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), 5000);
    QCOMPARE(announced.first().first().toString(),
             QStringLiteral("минимальный - A[1]=-913, средний - A[2]=7, максимальный - A[3]=900"));
    QCOMPARE(Iface(list)->text(QAccessible::Description), announced.first().first().toString());
    // The lines that came with it are what it tells: none is said after it.
    QVERIFY(!AnnouncerOf(Form4)->Waiting());
    QCOMPARE(announced.size(), 1);
}

void tst_Accessible::settingsAnnouncedInTheControlWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("said");
    QTest::newRow("+ three times")
            << int(Qt::Key_Plus) << 3 << QStringLiteral("N = 13 элемент(ов)");
    QTest::newRow("− once") << int(Qt::Key_Minus) << 1 << QStringLiteral("N = 9 элемент(ов)");
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 1 << QStringLiteral("T = 200 милисекунд");
    QTest::newRow("PageDown at the bound")
            << int(Qt::Key_PageDown) << 1 << QStringLiteral("T = 100 милисекунд");
    QTest::newRow("+ held from 10 to 60")
            << int(Qt::Key_Plus) << 50 << QStringLiteral("N = 60 элемент(ов)");
}

// The arrows never have the focus, so a screen reader tells no change of
// theirs: each setting changed by key is said in the control window, a held
// key once, at the value it settles on.
void tst_Accessible::settingsAnnouncedInTheControlWindow()
{
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(QString, said);
    QVERIFY(ShowWindowsAndActivate(Form1));
    EventRecorder recorder; // someone listens
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(Form1->Widget()->focusWidget(), Qt::Key(key));
    QVERIFY(AnnouncerOf(Form1));
    QSignalSpy announced(AnnouncerOf(Form1), &platform_detail::Announcer::Announced);
    QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), 5000);
    QCOMPARE(announced.first().first().toString(), said);
    QVERIFY(!AnnouncerOf(Form1)->Waiting());
    QCOMPARE(announced.size(), 1);
}

// At Start "Thread C" becomes active while its labels still show the run
// before: a screen reader reading the window and its list hears no result
// until the new one comes, and then hears it once.
void tst_Accessible::startSpeaksNoEarlierResult()
{
    AppFixture::SetUpDown(Form1->UpDownN, 3);
    QVERIFY(AppFixture::RunToEnd());
    QVERIFY(!Form4->ListBox1->Description().isEmpty());
    QVERIFY(ShowWindowsAndActivate(Form1));
    EventRecorder recorder;
    QString atStart;
    QObject context;
    connect(Form4->ListBox1, &TListBox::Cleared, &context, [&] {
        atStart = Iface(Form4->Widget())->text(QAccessible::Description)
                + Iface(Form4->ListBox1)->text(QAccessible::Description);
    });
    const QString before = Form4->Labelmin->Caption();
    Form1->BitBtnStart->click();
    QCOMPARE(atStart, QString());
    QCOMPARE(Form4->Labelmin->Caption(), before);
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(AnnouncerOf(Form4) && !AnnouncerOf(Form4)->Said().isEmpty(), 5000);
    QCOMPARE(AnnouncerOf(Form4)->Said(), Form4->ListBox1->Description());
    QVERIFY(!AnnouncerOf(Form4)->Waiting());
}

void tst_Accessible::stopAnnouncedWhereGiven_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("running");
    QTest::newRow("Esc in the control window during a run") << 1 << true;
    QTest::newRow("Esc in Thread A during a run") << 2 << true;
    QTest::newRow("Esc in Thread C during a run") << 4 << true;
    QTest::newRow("Esc with no run") << 1 << false;
}

// Esc (Stop) is told once, in the window where it was pressed, when it stops
// a run; with nothing to stop it tells nothing.
void tst_Accessible::stopAnnouncedWhereGiven()
{
    QFETCH(int, window);
    QFETCH(bool, running);
    TForm *const forms[] = {Form1, Form2, Form3, Form4};
    TForm *form = forms[window - 1];
    AppFixture::SetUpDown(Form1->UpDownT, 1000);
    QVERIFY(ShowWindowsAndActivate(Form1));
    if (running) {
        // Start leaves "Thread C" active; the user goes on from there.
        Form1->BitBtnStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(Form4->Widget()->isActiveWindow(), 5000);
    }
    QVERIFY(ShowActive(form));
    EventRecorder recorder;
    QSignalSpy announced(platform_detail::Announcer::Of(form->Widget()),
                         &platform_detail::Announcer::Announced);
    QWidget *target
            = form->Widget()->focusWidget() ? form->Widget()->focusWidget() : form->Widget();
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
    for (TForm *other : forms) {
        if (other != form)
            QCOMPARE(AnnouncerOf(other), nullptr);
    }
    if (running) {
        QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty(), 5000);
        QCOMPARE(announced.first().first().toString(), QStringLiteral("Потоки остановлены"));
    }
    QVERIFY(!AnnouncerOf(form)->Waiting());
    QCOMPARE(announced.size(), running ? 1 : 0);
}

// However fast the lines come, the last of a run is heard, at once once the
// screen reader is done with what it was saying.
void tst_Accessible::lastLineOfARunAnnounced()
{
    AppFixture::SetUpDown(Form1->UpDownN, 40);
    QVERIFY(ShowWindowsAndActivate(Form1));
    Form1->BitBtnStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(Form4->Widget()->isActiveWindow(), 5000);
    QVERIFY(ShowActive(Form2));
    QVERIFY(Form2->ListBoxA->hasFocus());
    EventRecorder recorder;
    QSignalSpy announced(platform_detail::Announcer::Of(Form2->Widget()),
                         &platform_detail::Announcer::Announced);
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!announced.isEmpty() && !AnnouncerOf(Form2)->Waiting(), 10000);
    QCOMPARE(announced.last().first().toString(), Form2->ListBoxA->Line(39));
}

QTEST_MAIN(tst_Accessible)
#include "tst_accessible.moc"
