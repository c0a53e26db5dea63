#pragma once
// The light_source statement.
struct SceneObject;

// After the keyword: the light, or the copy of a declared object named first in the body.
SceneObject* Parse_Light_Source();
