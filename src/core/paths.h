#pragma once
// Path conventions of the platform: '/' on Linux; '\' on Windows, where '/' is accepted too.
#include <cstddef>

#include <cstdio>

#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
inline bool Is_Path_Separator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char PATH_SEPARATOR = '/';
inline bool Is_Path_Separator(char c) { return c == '/'; }
#endif

// Index just past the last directory separator (0 when there is none).
size_t File_Name_Start(const char* path);
// True when the last path component ends in "." and at most three characters.
bool Has_Extension(const char* path);
// Copies dir into out (capacity bytes) and adds a separator unless it already ends in one.
void Make_Directory_Prefix(char* out, size_t capacity, const char* dir);
// Bounded copy that always terminates; returns false when the text had to be cut.
bool Copy_Text(char* out, size_t capacity, const char* text);

// Opens the file in the current directory or, failing that, in the library paths in order,
// trying the extensions first when the name has none; found receives the path opened.  With
// report, a file not found gets the message.
FILE* Locate_File(const char* name, const char* mode, const char* ext1, const char* ext2, char* found,
                  int report);
// Case-blind comparison: negative, zero or positive, as strcmp.
int Compare_No_Case(const char* a, const char* b);
// Refuses (fatally) a file the run would write when it is the scene file itself.
void Refuse_Scene_Overwrite(const char* path);
