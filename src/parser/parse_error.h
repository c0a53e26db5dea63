#pragma once
// Parse errors: the echo of the last lines read and the error position.
void Where_Error();
[[noreturn]] void Out_Of_Memory_Error(const char* description, long size);
