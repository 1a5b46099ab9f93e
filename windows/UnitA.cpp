/*
 * Formats the element lines and builds the "Thread A" window that lists them.
 */
#include "UnitA.h"

TForm2 *Form2 = nullptr;

// Position 3 with value -417 gives "A[3] = -417"; the caller adds 1 to a zero-based index
// beforehand.
QString ElementLine(uint32_t position, int32_t value)
{
    return QLatin1String("A[") + QString::number(position) + QLatin1String("] = ")
            + QString::number(value);
}

TForm2::TForm2() : TForm(QStringLiteral("Form2"), QStringLiteral("Thread A"), 232, 142, 153, 241)
{
    GroupBoxA = new TGroupBox(this, QStringLiteral("GroupBoxA"),
                              QStringLiteral("Создаваемый массив"), 0, 0, 153, 241);
    ListBoxA = new TListBox(GroupBoxA, QStringLiteral("ListBoxA"), 8, 16, 137, 217);
    SetAlphaBlend(true);
    SetAlphaBlendValue(0);
}
