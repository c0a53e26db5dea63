#include "parser/nesting_checks.h"

#include "core/blend_map.h"
#include "core/depth_limits.h"

namespace {

// Objects and patterns being read inside each other, and of those the patterns alone.
int levels = 0;
int patterns = 0;
// The construct the innermost reading belongs to, for the message.
const char* context_name = "object";

[[noreturn]] void too_deep(int limit) { Nesting_Too_Deep(context_name, limit); }

// A value whose own depth is n, placed below the first `above` levels of the current reading.
void check_at(int above_levels, int above_patterns, const Nesting_Depth& n) {
  if (above_levels + n.levels > MAX_NESTING_LEVELS) too_deep(MAX_NESTING_LEVELS);
  if (above_patterns + n.patterns > MAX_NESTED_PATTERNS) too_deep(MAX_NESTED_PATTERNS);
}

}  // namespace

Object_Nesting_Scope::Object_Nesting_Scope() : outer_name_(context_name) {
  if (++levels > MAX_NESTING_LEVELS) {
    levels--;
    too_deep(MAX_NESTING_LEVELS);
  }
}

Object_Nesting_Scope::~Object_Nesting_Scope() {
  levels--;
  context_name = outer_name_;
}

void Object_Nesting_Scope::Name(const char* keyword) { context_name = keyword; }

Pattern_Nesting_Scope::Pattern_Nesting_Scope(const char* construct) : outer_name_(context_name) {
  const int limit = levels + 1 > MAX_NESTING_LEVELS ? MAX_NESTING_LEVELS
                    : patterns + 1 > MAX_NESTED_PATTERNS ? MAX_NESTED_PATTERNS
                                                         : 0;
  if (limit != 0) Nesting_Too_Deep(construct, limit);
  levels++;
  patterns++;
  context_name = construct;
}

Pattern_Nesting_Scope::~Pattern_Nesting_Scope() {
  levels--;
  patterns--;
  context_name = outer_name_;
}

Nesting_Context::Nesting_Context(const char* construct) : outer_name_(context_name) { context_name = construct; }
Nesting_Context::~Nesting_Context() { context_name = outer_name_; }

void Check_Object_Nesting(SceneObject* object, bool copied) {
  // The innermost object statement is the object's own level.  A copy keeps the depth its
  // original was measured with.
  check_at(levels - 1, patterns, copied ? Object_Nesting(object) : Measure_Object_Nesting(object));
}

void Check_Modified_Object(SceneObject* object, int depth_above) {
  const Nesting_Context modify("modify");
  check_at(levels + depth_above, patterns, Measure_Object_Nesting(object));
}

void Check_Pattern_Nesting(const Nesting_Depth& depth) { check_at(levels - 1, patterns - 1, depth); }

void Measure_Blend_Map(Blend_Map* map) {
  if (map == nullptr) return;
  const Nesting_Depth n = Map_Nesting(map);
  // A map of colours or slopes nests nothing; any other is the innermost pattern scope.
  if (n.levels > 0) Check_Pattern_Nesting(n);
  map->Nesting_Levels = static_cast<int16_t>(n.levels);
  map->Nesting_Patterns = static_cast<int16_t>(n.patterns);
}

void Reset_Nesting() {
  levels = 0;
  patterns = 0;
  context_name = "object";
}
