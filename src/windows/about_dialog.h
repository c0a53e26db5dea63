#pragma once
// The About dialog: the version text, the legal statement (read or saved), help on CD-ROMs.
#include <windows.h>

void About_Dialog(HWND owner);
// The legal statement: the help file's first topic when the help file exists, else the list.
void Show_Legal_Statement();
