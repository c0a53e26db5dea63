/*
 * Makes, copies, frees and moves cameras. A new one sits at the origin facing +z, with Right 1.33
 * times as long as Up. Rotation and scaling build a temporary transform and hand it to
 * Transform_Camera, while translation adds to Location alone because directions have no position.
 */
#include "core/camera.h"

#include "core/hooks.h"
#include "core/memory.h"
#include "core/transform.h"

Camera* Create_Camera() {
  Camera* c = MEM_NEW(Camera, "camera");
  Make_Vector(c->Location, 0.0, 0.0, 0.0);
  Make_Vector(c->Direction, 0.0, 0.0, 1.0);
  Make_Vector(c->Up, 0.0, 1.0, 0.0);
  Make_Vector(c->Right, 1.33, 0.0, 0.0);
  Make_Vector(c->Sky, 0.0, 1.0, 0.0);
  Make_Vector(c->Look_At, 0.0, 0.0, 1.0);
  c->Focal_Distance = -1.0;
  c->Aperture = 0.0;
  c->Blur_Samples = 0;
  c->Confidence = 0.9;
  c->Variance = 1.0 / 128.0;
  c->Type = PERSPECTIVE_CAMERA;
  c->Angle = 90.0;
  c->H_Angle = 360.0;
  c->V_Angle = 180.0;
  c->Tnormal = nullptr;
  return c;
}

Camera* Copy_Camera(const Camera* camera) {
  if (camera == nullptr) return nullptr;
  Camera* c = MEM_NEW(Camera, "camera");
  *c = *camera;
  // The assignment above copied the source's pointer too; replacing it keeps the two cameras from
  // both destroying one Tnormal.
  c->Tnormal = Shading_Hooks.Copy_Tnormal(camera->Tnormal);
  return c;
}

void Destroy_Camera(Camera* camera) {
  if (camera == nullptr) return;
  Shading_Hooks.Destroy_Tnormal(camera->Tnormal);
  MEM_FREE(camera);
}

void Translate_Camera(Camera* camera, const Vector& v) { VAddEq(camera->Location, v); }

void Rotate_Camera(Camera* camera, const Vector& angles) {
  Transform t;
  Rotation_Transform(&t, angles);
  Transform_Camera(camera, &t);
}

void Scale_Camera(Camera* camera, const Vector& s) {
  Transform t;
  Scaling_Transform(&t, s);
  Transform_Camera(camera, &t);
}

void Transform_Camera(Camera* camera, const Transform* t) {
  // Location is transformed too, so rotating or scaling a camera away from the origin can also
  // move it.
  Transform_Point(camera->Location, camera->Location, t);
  Transform_Direction(camera->Direction, camera->Direction, t);
  Transform_Direction(camera->Up, camera->Up, t);
  Transform_Direction(camera->Right, camera->Right, t);
}
