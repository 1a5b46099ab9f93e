#pragma once

#include "Form.h"
#include "GroupBox.h"
#include "Label.h"
#include "ListBox.h"

// The ordering window "Thread C": minimum, middle value and maximum of the
// first, middle and last elements, and the whole array with those ordered.
class TForm4 : public TForm
{
public:
    TForm4();

    TGroupBox *GroupBoxC1;
    TLabel *Labelmin;
    TLabel *Labelaverage;
    TLabel *Labelmax;
    TGroupBox *GroupBoxC2;
    TListBox *ListBox1;
};

extern TForm4 *Form4;
