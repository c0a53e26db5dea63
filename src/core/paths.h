#pragma once
// Path conventions of the platform: '/' on Linux; '\' on Windows, where '/' is accepted too.
#include <cstddef>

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
