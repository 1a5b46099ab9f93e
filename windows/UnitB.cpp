/*
 * Builds the "Thread B" window, whose ListBoxB receives the verdict lines that ThreadB adds on the
 * UI thread.
 */
#include "UnitB.h"

TForm3 *Form3 = nullptr;

TForm3::TForm3() : TForm(QStringLiteral("Form3"), QStringLiteral("Thread B"), 392, 141, 153, 241)
{
    GroupBoxB = new TGroupBox(this, QStringLiteral("GroupBoxB"), QStringLiteral("Палиндромы"), 0, 0,
                              153, 241);
    ListBoxB = new TListBox(GroupBoxB, QStringLiteral("ListBoxB"), 8, 16, 137, 217);
    ListBoxB->SetFont(DesignedFont());
    SetAlphaBlend(true);
    SetAlphaBlendValue(0);
}
