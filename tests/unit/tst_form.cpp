#include "AppFixture.h"

#include <QtTest>

#include <type_traits>

// A form offers the layer's API only: its Qt window, with Qt's own meanings of
// width() and show(), is not what the program's units get.
static_assert(!std::is_convertible_v<TForm1 *, QWidget *>);
static_assert(!std::is_convertible_v<TForm *, QObject *>);

// The windows as a form shows them: their arrangement when the control window
// is first shown, the fade-in on the first timer tick, and where the keyboard
// focus goes.
class tst_Form : public AppFixtureTest
{
    Q_OBJECT

private slots:
    void createdTransparentAtDesignedPlaces();
    void showLinesUpTheResultWindows();
    void firstTickFadesInOnce();
    void startShowsClosedWindowWhereItStands();
    void onlyButtonsTakeTheFocus();
    void referencesClearedWhenFreed();
    void altF4ClosesTheWindowItReaches();
    void heldEnterPressesOnce();

private:
    static QList<TForm *> Forms() { return {Form1, Form2, Form3, Form4}; }
};

void tst_Form::createdTransparentAtDesignedPlaces()
{
    const QList<QPoint> designed{{372, 416}, {232, 142}, {392, 141}, {553, 141}};
    for (int i = 0; i < 4; ++i) {
        TForm *form = Forms()[i];
        QVERIFY2(form->AlphaBlend(), qPrintable(form->Widget()->objectName()));
        QCOMPARE(form->AlphaBlendValue(), 0);
        QCOMPARE(form->Widget()->windowOpacity(), 0.0);
        QCOMPARE(QPoint(form->Left(), form->Top()), designed[i]);
    }
    QVERIFY(Form1->Timer1->Enabled());
    QCOMPARE(Form1->Timer1->Interval(), 200);
}

void tst_Form::showLinesUpTheResultWindows()
{
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1->Widget()));
    QVERIFY(Form2->Visible() && Form3->Visible() && Form4->Visible());
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), QPoint(372, 416));

    // Widths taken before the windows were shown include the frame they got.
    for (int i = 1; i < 4; ++i) {
        TForm *left = Forms()[i - 1];
        TForm *form = Forms()[i];
        QCOMPARE(form->Widget()->frameGeometry().top(), Form1->Widget()->frameGeometry().top());
        QCOMPARE(form->Widget()->frameGeometry().left(),
                 left->Widget()->frameGeometry().right() + 1);
        QCOMPARE(form->Left(), left->Left() + left->Width());
    }
    QVERIFY(Form1->Widget()->frameGeometry().width()
            > Form1->Widget()->width()); // a frame was there to count

    QTRY_VERIFY_WITH_TIMEOUT(Form1->Widget()->isActiveWindow(), 5000);
}

void tst_Form::firstTickFadesInOnce()
{
    int ticks = 0;
    const auto handler = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](TObject *sender) {
        ++ticks;
        handler(sender);
    };
    QList<qsizetype> before;
    for (TForm *form : Forms())
        before.append(form->AlphaBlendValuesApplied().size());

    Form1->Show();
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->Timer1->Enabled(), 5000);

    QList<int> fade;
    for (int value = 0; value <= 255; value += 17)
        fade.append(value);
    QCOMPARE(fade.size(), 16);
    QCOMPARE(fade.last(), 255);
    for (int i = 0; i < 4; ++i) {
        TForm *form = Forms()[i];
        QCOMPARE(form->AlphaBlendValuesApplied().mid(before[i]), fade);
        QVERIFY2(!form->AlphaBlend(), qPrintable(form->Widget()->objectName()));
        QCOMPARE(form->AlphaBlendValue(), 255);
        QCOMPARE(form->Widget()->windowOpacity(), 1.0);
    }

    // Disarmed: three more intervals bring no second tick.
    QTest::qWait(3 * Form1->Timer1->Interval());
    QCOMPARE(ticks, 1);
    QCOMPARE(Form1->Widget()->windowOpacity(), 1.0);
}

void tst_Form::startShowsClosedWindowWhereItStands()
{
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3->Widget()));
    Form3->SetLeft(600);
    Form3->SetTop(50);
    QTRY_COMPARE(QPoint(Form3->Left(), Form3->Top()), QPoint(600, 50));
    const QPoint form2Place(Form2->Left(), Form2->Top());

    QVERIFY(Form3->Widget()->close());
    QVERIFY(!Form3->Visible());
    QVERIFY(Form1->Visible());

    Form1->BitBtnStartClick(Form1->BitBtnStart);
    QVERIFY(Form3->Visible());
    QVERIFY(QTest::qWaitForWindowExposed(Form3->Widget()));
    QCOMPARE(QPoint(Form3->Left(), Form3->Top()), QPoint(600, 50));
    QCOMPARE(QPoint(Form2->Left(), Form2->Top()), form2Place);
    QVERIFY(m_fixture->errors.isEmpty());
}

void tst_Form::onlyButtonsTakeTheFocus()
{
    for (TForm *form : Forms()) {
        for (QWidget *widget : form->Widget()->findChildren<QWidget *>()) {
            // The control window's buttons; in a result window, its list.
            if (widget->focusPolicy() & Qt::TabFocus)
                QVERIFY2(form == Form1 ? qobject_cast<TBitBtn *>(widget) != nullptr
                                       : qobject_cast<TListBox *>(widget) != nullptr,
                         qPrintable(widget->objectName()));
        }
    }
    QCOMPARE(Form1->BitBtnStart->nextInFocusChain(), Form1->BitBtnStop);

    Form1->Show();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Widget()->isActiveWindow(), 5000);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStart);
    QTest::keyClick(Form1->Widget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStop);
    QTest::keyClick(Form1->Widget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->BitBtnStart);
}

// The application owns the forms it creates: deleting it frees them and sets
// the references they were created into back to nullptr.
void tst_Form::referencesClearedWhenFreed()
{
    QVERIFY(Form1 && Form2 && Form3 && Form4);
    delete m_fixture;
    m_fixture = nullptr;
    QVERIFY(!Form1 && !Form2 && !Form3 && !Form4);
}

// Alt+F4 comes to a window only where the window manager let it through (one
// that binds it not, or one whose key grab did not hold just then): the window
// closes as by its title-bar button, once however long the key is held.
void tst_Form::altF4ClosesTheWindowItReaches()
{
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3->Widget()));

    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier, QString(), true);
    QApplication::sendEvent(Form3->Widget(), &repeat);
    QVERIFY(Form3->Visible());

    QTest::keyClick(Form3->Widget(), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!Form3->Visible());
    QVERIFY(Form1->Visible());
    QVERIFY(!TApplication::Closing());

    // Held with Shift or Control it is another key.
    QTest::keyClick(Form2->Widget(), Qt::Key_F4, Qt::AltModifier | Qt::ShiftModifier);
    QVERIFY(Form2->Visible());

    // From the focused button of the control window: the program's close.
    QTest::keyClick(Form1->BitBtnStart, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(TApplication::Closing());
    QVERIFY(!Form1->Visible());
    QVERIFY(m_fixture->errors.isEmpty());
}

// Enter held down presses the default button once: its repeats (which may
// come to a window the press never came to, where a tool left the key down)
// start no run anew.
void tst_Form::heldEnterPressesOnce()
{
    AppFixture::SetUpDown(Form1->UpDownN, 100);
    Form1->Show();
    QApplication::setActiveWindow(Form1->Widget());
    QTest::keyClick(Form1->Widget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(Form2->ListBoxA->Items()->Count() >= 2, 5000);

    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(Form1->Widget(), &repeat);
    // A new run would have cleared the list.
    QVERIFY(Form2->ListBoxA->Items()->Count() >= 2);
    Form1->BitBtnStop->click();
    QVERIFY(QTest::qWaitFor(AppFixture::RunEnded, 5000));
    QVERIFY(m_fixture->errors.isEmpty());
}

QTEST_MAIN(tst_Form)
#include "tst_form.moc"
