#pragma once
// The file-queue dialog: the queued files, Add and Remove, ReloadOnStartup and AutoRender.
// OK makes the list the queue; Cancel leaves the queue as it was.
#include <windows.h>

void File_Queue_Dialog(HWND owner);
