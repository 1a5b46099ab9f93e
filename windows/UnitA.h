#pragma once

#include "Form.h"
#include "GroupBox.h"
#include "ListBox.h"

#include <cstdint>

// The line of an element: "A[" + position counted from 1 + "] = " + value.
QString ElementLine(uint32_t position, int32_t value);

// The array window "Thread A": one line per element the producer has made.
class TForm2 : public TForm
{
public:
    TForm2();

    TGroupBox *GroupBoxA;
    TListBox *ListBoxA;
};

extern TForm2 *Form2;
