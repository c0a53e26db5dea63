#pragma once
// The modify and destroy statements: they find the frame's objects by a dotted path of
// labels (through compound objects to their children) and change them with object
// modifiers, or remove them.  In a persistent animation this is how a frame changes the
// labelled objects kept from the frame before.
#include <string>
#include <vector>

struct SceneObject;

// The bodies after the keywords, from the opening brace to the closing one.
void Parse_Modify_Block();
void Parse_Destroy_Block();

// What a matched object is given to: true when the leaf action unlinked it from its list.
using Label_Leaf_Action = bool (*)(SceneObject** link, SceneObject* parent, void* data);
using Label_Parent_Action = void (*)(SceneObject* object, SceneObject* parent, void* data);

// Walks the list at the link for the path names[first..]; true when any object matched the
// whole path.  A compound object matching an earlier name is searched with the rest of the
// path, and is given to the parent action when something below it matched.
bool Match_Label_Path(SceneObject** link, SceneObject* parent, const std::vector<std::string>& names,
                      size_t first, Label_Leaf_Action leaf, Label_Parent_Action parent_action, void* data);
