#pragma once
// The owner-drawn rows of the dialogs' lists: plain rows with etched dividers, and the
// three columns of the rerun list.
#include <windows.h>

// Rows are one line of the list's font high.
void Measure_List_Item(HWND dialog, MEASUREITEMSTRUCT* item);
void Draw_List_Item(const DRAWITEMSTRUCT* item, bool highlight_selection);
void Draw_Rerun_Item(const DRAWITEMSTRUCT* item);
