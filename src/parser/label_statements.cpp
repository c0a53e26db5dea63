#include "parser/label_statements.h"

#include "core/bbox.h"
#include "core/frame.h"
#include "core/messages.h"
#include "core/objects.h"
#include "parser/directives.h"
#include "parser/nesting_checks.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/tokenizer.h"
#include "shading/light_source.h"
#include "shapes/csg.h"
#include "shapes/motion_blur.h"

namespace {

// The path of a statement, and where its body starts: right after the last name, before
// the token that showed the path had ended.
struct LabelPath {
  std::vector<std::string> names;
  SourcePosition body;
  int brace_top;
  int cond_level;
};

// name { "." name }: each name is the text of whatever token stands there.
LabelPath read_label_path() {
  Expect_Open_Brace();
  LabelPath path;
  for (;;) {
    Get_Token();
    path.names.emplace_back(CurrentToken.Token_String != nullptr ? CurrentToken.Token_String : "");
    path.body = Current_Source_Position();
    path.brace_top = BraceTop;
    path.cond_level = CondLevel;
    Get_Token();
    if (CurrentToken.Token_Id != PERIOD_TOKEN) break;
  }
  Unget_Token();
  return path;
}

bool is_csg(const SceneObject* object) {
  return object->Methods == &CSG_Union_Methods || object->Methods == &CSG_Merge_Methods ||
         object->Methods == &CSG_Intersection_Methods;
}

// A compound object one of whose children changed or went: its box is rebuilt from the
// children (from scratch, for a child may have grown), then it is finished again.
void refit_and_finish(SceneObject* object, SceneObject* parent, void*) {
  if (object->Type & MOTION_BLUR_OBJECT) {
    Make_Infinite_BBox(object->BBox);
    Compute_Motion_Blur_BBox(object);
  } else if (is_csg(object)) {
    Make_Infinite_BBox(object->BBox);
    Compute_CSG_BBox(object);
  }
  Finish_Parsed_Object(object, parent);
}

struct ModifyState {
  const LabelPath* path;
  int reads;
};

// The modifiers are read once for every object matched, each time from the same text.  The
// first read takes the token already waiting; the later ones go back to the body's start.
bool modify_leaf(SceneObject** link, SceneObject* parent, void* data) {
  auto* state = static_cast<ModifyState*>(data);
  const LabelPath& path = *state->path;
  if (state->reads++ > 0) {
    Return_To_Source_Position(path.body);
    BraceTop = path.brace_top;
  }
  SceneObject* object = *link;
  Parse_Object_Modifiers(object);
  Check_Modified_Object(object, static_cast<int>(path.names.size()) - 1);
  Finish_Parsed_Object(object, parent);
  if (CondLevel != path.cond_level)
    Fatal_Error("close brace for modify cannot be enclosed in an #if, #case, or #while block.\n");
  // The body is read again from its own source: it must end where it started.
  if (CurrentSource != path.body.source) Fatal_Error("close brace for modify must be in the file where modify starts.\n");
  return false;
}

// A light that goes leaves the frame's light list with it.
void unlist_lights(SceneObject* object) {
  if (object->Type & LIGHT_SOURCE_OBJECT) {
    for (LightSource** link = &Frame.light_sources; *link != nullptr; link = &(*link)->Next_Light_Source) {
      if (*link != object) continue;
      *link = (*link)->Next_Light_Source;
      Frame.light_count -= 1;
      break;
    }
  }
  if (object->Type & COMPOUND_OBJECT)
    for (SceneObject* child = static_cast<CompoundObject*>(object)->Children; child != nullptr; child = child->Sibling)
      unlist_lights(child);
}

bool destroy_leaf(SceneObject** link, SceneObject*, void*) {
  unlist_lights(*link);
  Destroy_Single_Object(link);
  return true;
}

}  // namespace

bool Match_Label_Path(SceneObject** link, SceneObject* parent, const std::vector<std::string>& names,
                      size_t first, Label_Leaf_Action leaf, Label_Parent_Action parent_action, void* data) {
  bool matched = false;
  while (*link != nullptr) {
    SceneObject* object = *link;
    if (object->Label != nullptr && names[first] == object->Label) {
      if (first + 1 == names.size()) {
        matched = true;
        // The object that took the place of a removed one is examined next.
        if (leaf(link, parent, data)) continue;
      } else if (object->Type & COMPOUND_OBJECT) {
        auto* compound = static_cast<CompoundObject*>(object);
        if (Match_Label_Path(&compound->Children, object, names, first + 1, leaf, parent_action, data)) {
          matched = true;
          parent_action(object, parent, data);
        }
      }
    }
    link = &object->Sibling;
  }
  return matched;
}

void Parse_Modify_Block() {
  const LabelPath path = read_label_path();
  ModifyState state{&path, 0};
  if (!Match_Label_Path(&Frame.objects, nullptr, path.names, 0, modify_leaf, refit_and_finish, &state))
    Fatal_Error("No objects match this label.\n");
}

void Parse_Destroy_Block() {
  const LabelPath path = read_label_path();
  if (!Match_Label_Path(&Frame.objects, nullptr, path.names, 0, destroy_leaf, refit_and_finish, nullptr))
    Fatal_Error("No objects match this label.\n");
  Expect_Close_Brace();
}
