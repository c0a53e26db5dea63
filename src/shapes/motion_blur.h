#pragma once
// The motion-blur container: its body is parsed once for every motion-blur time step, with
// the scene clock moved to that step's time, and each resulting object is kept as a child
// stamped with its step.  While the tracer averages a pixel over the steps it sets
// CurrentTimeStep, and only the child of that step takes part (all of them at step 0).
#include "core/objects.h"

struct Ray;

struct MotionBlur : CompoundObject {};  // Children: newest first, linked by Sibling

extern const ObjectMethods Motion_Blur_Methods;

MotionBlur* Create_Motion_Blur();
void Compute_Motion_Blur_BBox(SceneObject* object);

int All_Motion_Blur_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Motion_Blur(const Vector& point, SceneObject* object);
void Invert_Motion_Blur(SceneObject* object);
SceneObject* Copy_Motion_Blur(SceneObject* object);
void Destroy_Motion_Blur(SceneObject* object);
