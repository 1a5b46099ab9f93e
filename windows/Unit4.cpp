/*
 * Builds the "Thread C" window: one group with the three result labels above another with the list
 * of the whole array.
 */
#include "Unit4.h"

TForm4 *Form4 = nullptr;

// Each group box is created before the controls that are given it as their first argument. The
// label captions are starting texts, which ThreadC::ShowOrdering replaces after a completed
// ordering.
TForm4::TForm4() : TForm(QStringLiteral("Form4"), QStringLiteral("Thread C"), 553, 141, 154, 240)
{
    GroupBoxC1 = new TGroupBox(this, QStringLiteral("GroupBoxC1"), QStringLiteral("min, av, max"),
                               0, 0, 154, 65);
    Labelmin = new TLabel(GroupBoxC1, QStringLiteral("Labelmin"), QStringLiteral("минимальный - "),
                          8, 16, 81, 13);
    Labelaverage = new TLabel(GroupBoxC1, QStringLiteral("Labelaverage"),
                              QStringLiteral("средний - "), 8, 32, 51, 13);
    Labelmax = new TLabel(GroupBoxC1, QStringLiteral("Labelmax"), QStringLiteral("максимальный -"),
                          8, 48, 84, 13);
    GroupBoxC2 = new TGroupBox(this, QStringLiteral("GroupBoxC2"),
                               QStringLiteral("Отсортированный массив"), 0, 65, 154, 175);
    ListBox1 = new TListBox(GroupBoxC2, QStringLiteral("ListBox1"), 8, 16, 137, 153);
    // Comes after all three labels exist, since their pointers are passed here.
    ListBox1->SetDescribedBy({Labelmin, Labelaverage, Labelmax});
    SetAlphaBlend(true);
    SetAlphaBlendValue(0);
}
