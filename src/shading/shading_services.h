#pragma once
// The shading operations and ray-state globals that the object framework, the camera, the
// blend maps and the bounding traversal call.  The records are the shading subsystem's own;
// the render core only passes pointers to them.
struct Pigment;
struct Tnormal;
struct Texture;
struct Interior;
struct Glow;
struct Transform;

void Destroy_Pigment(Pigment* pigment);
Tnormal* Copy_Tnormal(const Tnormal* tnormal);
void Destroy_Tnormal(Tnormal* tnormal);
void Post_Tnormal(Tnormal* tnormal);
void Transform_Tnormal(Tnormal* tnormal, const Transform* transform);
// ORs pattern flags (no_bump_scale) into the normal's pattern.
void Tnormal_Add_Flags(Tnormal* tnormal, unsigned flags);

Texture* Copy_Textures(Texture* textures);
void Destroy_Textures(Texture* textures);
void Transform_Textures(Texture* textures, const Transform* transform);

Interior* Copy_Interior(const Interior* interior);
void Destroy_Interior(Interior* interior);
void Transform_Interior(Interior* interior, const Transform* transform);

void Transform_Glow(Glow* glow, const Transform* transform);

// State of the ray being traced: a reflected ray, a shadow ray, the photon pass.
extern int ReflectedRayFlag;
extern int ShadowRayFlag;
extern int PhotonPassFlag;
