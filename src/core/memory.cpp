/*
 * Wraps malloc, calloc and realloc with a hidden header in front of each block, which links all
 * live blocks into one list and records their counted size. An allocation checks that the size can
 * be represented, then that it fits the total limit, then calls the system allocator and links the
 * block. Failures end in Fatal_Error, so callers get no null for a non-zero size. The list lets
 * Mem_Release_All free whatever is still alive, and the sizes feed the limit and the statistics.
 */
#include "core/memory.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"

#include "core/windows_api.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The real header is padded to 32 bytes so the caller's memory keeps malloc's
// alignment; the statistics count MEM_HEADER_COUNTED bytes for it, as documented.
struct alignas(16) BlockHeader {
  size_t Block_Size;  // requested size + MEM_HEADER_COUNTED
  // The list runs from the newest block to the oldest: the head has a null Newer, the last block a
  // null Older.
  BlockHeader* Newer;
  BlockHeader* Older;
  int Pool_Tag;
};
// The caller's memory starts right after the header, so a header size that is no multiple of 16
// would misalign it.
static_assert(sizeof(BlockHeader) % 16 == 0);

struct AllocatorState {
  BlockHeader* Live_Head;
  long Live_Count;
  int Current_Tag;
  size_t Smallest_Block;
  size_t Largest_Block;
  size_t Current_Total;
  size_t Peak_Total;
};

AllocatorState mem = {nullptr, 0, 0, 65535, 0, 0, 0};

size_t chosen_limit = 0;  // 0: the default

size_t physical_memory() {
#ifdef _WIN32
  MEMORYSTATUSEX status;
  // The call requires the structure's size to be filled in beforehand.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(status.ullTotalPhys);
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  const auto p = static_cast<unsigned long long>(pages), b = static_cast<unsigned long long>(page_size);
  // Dividing first finds an overflow of the product without computing it.
  return p > SIZE_MAX / b ? SIZE_MAX : static_cast<size_t>(p * b);
#endif
}

// Leaves an eighth of the physical memory free, but at least 256 MB: 16 GB gives a limit of 14 GB,
// 1 GB gives 768 MB. With 256 MB or less the margin would use up everything, so half is taken.
// Worked out once, on first use.
size_t default_limit() {
  static const size_t limit = [] {
    const size_t physical = physical_memory();
    if (physical == 0) return SIZE_MAX;  // unknown: the system allocator decides
    constexpr size_t least_margin = size_t{256} << 20;
    const size_t margin = physical / 8 > least_margin ? physical / 8 : least_margin;
    return physical > margin ? physical - margin : physical / 2;
  }();
  return limit;
}

// True when size more bytes (and a header) keep the live total within the limit.
bool within_limit(size_t size) {
  const size_t limit = Mem_Total_Limit();
  const size_t block = size + MEM_HEADER_COUNTED;
  // The first test keeps the subtraction from wrapping when the limit was lowered below what is
  // already in use. The sum above cannot wrap because callers run total_size first.
  return mem.Current_Total <= limit && block <= limit - mem.Current_Total;
}

// Valid only for pointers that body_of handed out; for any other pointer the bytes in front are
// not a header.
BlockHeader* header_of(void* block) { return static_cast<BlockHeader*>(block) - 1; }
void* body_of(BlockHeader* h) { return h + 1; }

// Until a block is counted the smallest block reads 65535; the first block then counts
// whatever its size, so a render of large blocks reports its real smallest.
bool counted_since_reset = false;

void reset_statistics() {
  counted_since_reset = false;
  mem.Smallest_Block = 65535;
  mem.Largest_Block = 0;
  mem.Current_Total = 0;
  mem.Peak_Total = 0;
}

void count_block(size_t b) {
  if (!counted_since_reset || mem.Smallest_Block > b) mem.Smallest_Block = b;
  counted_since_reset = true;
  if (mem.Largest_Block < b) mem.Largest_Block = b;
  mem.Current_Total += b;
  if (mem.Current_Total > mem.Peak_Total) mem.Peak_Total = mem.Current_Total;
}

void link_block(BlockHeader* h, size_t size) {
  h->Block_Size = size + MEM_HEADER_COUNTED;
  h->Newer = nullptr;
  h->Older = mem.Live_Head;
  if (mem.Live_Head != nullptr) mem.Live_Head->Newer = h;
  mem.Live_Head = h;
  h->Pool_Tag = mem.Current_Tag;
  mem.Live_Count++;
  count_block(h->Block_Size);
}

void unlink_block(BlockHeader* h) {
  if (h->Newer != nullptr) h->Newer->Older = h->Older;
  else mem.Live_Head = h->Older;
  // The oldest block has no Older neighbour to update, just as the newest one above moves the head
  // instead.
  if (h->Older != nullptr) h->Older->Newer = h->Newer;
  mem.Live_Count--;
  mem.Current_Total -= h->Block_Size;
}

// Sizes that cannot be represented are reported as exhausted memory.
bool total_size(size_t size, size_t& total) {
  // Leaves room for both the real header and the counted one, so neither later addition can wrap.
  if (size > SIZE_MAX - sizeof(BlockHeader) - MEM_HEADER_COUNTED) return false;
  total = size + sizeof(BlockHeader);
  return true;
}

[[noreturn]] void out_of_memory(const char* description, size_t size) {
  Fatal_Error("Out of memory.  Cannot allocate %ld bytes for %s.\n", static_cast<long>(size > LONG_MAX ? LONG_MAX : size),
              description);
}

}  // namespace

// Empties the list without freeing anything, so it belongs before the first allocation: blocks
// alive at this point would be lost to Mem_Release_All. A chosen limit stays in force.
void Mem_Init() {
  mem.Live_Head = nullptr;
  mem.Live_Count = 0;
  mem.Current_Tag = 0;
  reset_statistics();
}

void* Mem_Alloc(size_t size, const char* file, int line, const char* description) {
  if (size == 0) Fatal_Error("Attempt to malloc zero size block (File: %s Line: %d).\n", file, line);
  size_t total;
  if (!total_size(size, total) || !within_limit(size)) out_of_memory(description, size);
  auto* h = static_cast<BlockHeader*>(std::malloc(total));
  if (h == nullptr) out_of_memory(description, size);
  link_block(h, size);
  return body_of(h);
}

void* Mem_Calloc(size_t count, size_t size, const char* file, int line, const char* description) {
  if (count == 0 || size == 0)
    Fatal_Error("Attempt to calloc zero size block (File: %s Line: %d).\n", file, line);
  // The product would wrap to a small number and pass the later checks, so it is refused here; the
  // true size has no representation, and the message shows LONG_MAX.
  if (count > SIZE_MAX / size) out_of_memory(description, SIZE_MAX);
  const size_t bytes = count * size;
  size_t total;
  if (!total_size(bytes, total) || !within_limit(bytes)) out_of_memory(description, bytes);
  auto* h = static_cast<BlockHeader*>(std::calloc(1, total));
  if (h == nullptr) out_of_memory(description, bytes);
  link_block(h, bytes);
  return body_of(h);
}

// Null acts as a plain allocation and size 0 as a free that returns null. Otherwise the block may
// move, so the old pointer must not be used afterwards, but it keeps its place in the list.
void* Mem_Realloc(void* block, size_t size, const char* file, int line, const char* description) {
  if (block == nullptr) {
    if (size == 0) return nullptr;
    return Mem_Alloc(size, file, line, description);
  }
  if (size == 0) {
    Mem_Free(block, file, line);
    return nullptr;
  }
  size_t total;
  if (!total_size(size, total)) out_of_memory(description, size);
  BlockHeader* old = header_of(block);
  // The block's own bytes are given back first when it is resized.
  const size_t others = mem.Current_Total - old->Block_Size;
  // The first comparison must come first: it guarantees that the subtraction in the second does
  // not wrap.
  if (size + MEM_HEADER_COUNTED > Mem_Total_Limit() || others > Mem_Total_Limit() - size - MEM_HEADER_COUNTED)
    out_of_memory(description, size);
  // Take the block out of the list first: if it moves, its neighbours must follow it.
  BlockHeader* newer = old->Newer;
  BlockHeader* older = old->Older;
  auto* h = static_cast<BlockHeader*>(std::realloc(old, total));
  if (h == nullptr) out_of_memory(description, size);
  // realloc keeps the contents, so the header still holds the old size here. With 1000 bytes live,
  // growing a counted 100 to 300 gives 900, then 1200, and the peak does not see both copies.
  mem.Current_Total -= h->Block_Size;
  h->Block_Size = size + MEM_HEADER_COUNTED;
  count_block(h->Block_Size);
  if (newer != nullptr) newer->Older = h;
  else mem.Live_Head = h;
  if (older != nullptr) older->Newer = h;
  return body_of(h);
}

void Mem_Free(void* block, const char* file, int line) {
  // Stricter than std::free, which accepts null: callers have to test optional pointers
  // themselves.
  if (block == nullptr) Fatal_Error("Attempt to free NULL pointer (File: %s Line: %d).\n", file, line);
  BlockHeader* h = header_of(block);
  unlink_block(h);
  std::free(h);
}

char* Mem_Strdup(const char* text) {
  // Counting the terminator makes even an empty text one byte long, so the zero-size error cannot
  // occur.
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(Mem_Alloc(n, __FILE__, __LINE__, text));
  std::memcpy(copy, text, n);
  return copy;
}

// Frees every block still listed, whoever holds it, so all pointers from this allocator are dead
// afterwards.
void Mem_Release_All() {
  Status_Info("Reclaiming memory\n");
  while (mem.Live_Head != nullptr) {
    BlockHeader* h = mem.Live_Head;
    unlink_block(h);
    std::free(h);
  }
  mem.Live_Count = 0;
  mem.Current_Tag = 0;
  reset_statistics();
}

size_t Mem_Total_Limit() { return chosen_limit != 0 ? chosen_limit : default_limit(); }
// Passing 0 brings back the default. A limit below the current total frees nothing; it makes the
// next new allocation fail.
void Mem_Set_Total_Limit(size_t bytes) { chosen_limit = bytes; }

// Reads 65535 while no block has been counted since the last reset.
long Mem_Smallest_Block() { return static_cast<long>(mem.Smallest_Block); }
long Mem_Largest_Block() { return static_cast<long>(mem.Largest_Block); }
long Mem_Peak_Total() { return static_cast<long>(mem.Peak_Total); }
long Mem_Current_Total() { return static_cast<long>(mem.Current_Total); }
long Mem_Live_Count() { return mem.Live_Count; }
