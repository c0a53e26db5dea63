#pragma once
// How deep the recursions that a scene drives may go, and the stack a render thread needs to
// hold all of them at once.  Every limit stops the run with a message naming the construct
// long before the stack ends; a host runs the engine on a thread of RENDER_THREAD_STACK_SIZE.
#include <cstddef>

// Objects and patterns inside each other (union in union, clipped_by in clipped_by, a
// pigment_map entry in a pigment_map, an object pattern inside a texture), counted together.
constexpr int MAX_NESTING_LEVELS = 10000;
// Of those, the patterns that hold pigments, normals or textures (maps, lists, average,
// pigment_pattern, material_map, tiles): their readers and evaluators take the most stack.
constexpr int MAX_NESTED_PATTERNS = 100;
// Macro calls inside the argument list of a macro call inside ...
constexpr int MAX_MACRO_ARGUMENT_NESTING = 100;
// User functions calling functions calling functions ...
constexpr int MAX_FUNCTION_NESTING = 1000;
// Statements read inside statements of their own kind that leave nothing nested behind
// (transform blocks in transform blocks, string functions in string functions): only their
// reading recurses.
constexpr int MAX_STATEMENT_NESTING = 1000;
// Rays traced from rays (reflection, refraction): a larger max_trace_level is lowered.
constexpr int MAX_TRACE_LEVEL_LIMIT = 256;

// The stack a render thread is given (the console program's and the Windows front end's).
// The deepest use measured, max_trace_level at its limit with a texture_map nested to its
// limit at every level, takes 35 MB in a 64-bit build and 70 MB in the sanitizer build; the
// size leaves room for more.  Only the pages a render touches are ever used.
constexpr size_t RENDER_THREAD_STACK_SIZE = sizeof(void*) >= 8 ? size_t{256} << 20 : size_t{128} << 20;

// Counts one level of a nesting while it is alive; past the limit the run stops with
// "<construct> nested too deeply (more than <limit> levels)."
class Nesting_Guard {
 public:
  // Inline: a function evaluation runs through one of these.
  Nesting_Guard(int& depth, int limit, const char* construct) : depth_(depth) {
    if (++depth_ > limit) refuse(limit, construct);
  }
  ~Nesting_Guard() { depth_--; }
  Nesting_Guard(const Nesting_Guard&) = delete;
  Nesting_Guard& operator=(const Nesting_Guard&) = delete;

 private:
  [[noreturn]] void refuse(int limit, const char* construct);
  int& depth_;
};

// The fatal error of a nesting past its limit.
[[noreturn]] void Nesting_Too_Deep(const char* construct, int limit);
