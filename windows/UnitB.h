#pragma once

#include "Form.h"
#include "GroupBox.h"
#include "ListBox.h"

// The palindrome window "Thread B": one verdict line per element.
class TForm3 : public TForm
{
public:
    TForm3();

    TGroupBox *GroupBoxB;
    TListBox *ListBoxB;
};

extern TForm3 *Form3;
