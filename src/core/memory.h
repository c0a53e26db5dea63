#pragma once
// The tracked allocator: every engine block is linked into one live list so that a
// render can release everything it still holds, however it ended.
#include <cstddef>

void Mem_Init();
void* Mem_Alloc(size_t size, const char* file, int line, const char* description);
void* Mem_Calloc(size_t count, size_t size, const char* file, int line, const char* description);
void* Mem_Realloc(void* block, size_t size, const char* file, int line, const char* description);
void Mem_Free(void* block, const char* file, int line);
char* Mem_Strdup(const char* text);
void Mem_Release_All();

long Mem_Smallest_Block();
long Mem_Largest_Block();
long Mem_Peak_Total();
long Mem_Current_Total();
long Mem_Live_Count();

// The bytes every block counts for its header in the statistics.
constexpr size_t MEM_HEADER_COUNTED = 24;

// The most the live blocks may hold together: a request past it is "Out of memory", so a
// scene that grows without bound stops with the message before the machine runs out.  By
// default the machine's physical memory less an eighth of it (at least 256 MB are left).
size_t Mem_Total_Limit();
// Sets another limit (a front end that knows better, or a test); 0 returns to the default.
void Mem_Set_Total_Limit(size_t bytes);

#define MEM_ALLOC(size, desc) Mem_Alloc((size), __FILE__, __LINE__, (desc))
#define MEM_CALLOC(count, size, desc) Mem_Calloc((count), (size), __FILE__, __LINE__, (desc))
#define MEM_REALLOC(block, size, desc) Mem_Realloc((block), (size), __FILE__, __LINE__, (desc))
#define MEM_FREE(block) Mem_Free((block), __FILE__, __LINE__)

// Typed helpers: a tracked, zeroed record or array of trivially constructible type T.
template <class T>
T* Mem_New_Array(size_t count, const char* file, int line, const char* desc) {
  return static_cast<T*>(Mem_Calloc(count, sizeof(T), file, line, desc));
}
#define MEM_NEW(T, desc) Mem_New_Array<T>(1, __FILE__, __LINE__, (desc))
#define MEM_NEW_ARRAY(T, count, desc) Mem_New_Array<T>((count), __FILE__, __LINE__, (desc))
