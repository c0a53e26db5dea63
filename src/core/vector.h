#pragma once
// The engine's vector types and the straight-line helpers every shape uses.
#include <cmath>

// Component indexes of Vector, UV_Vector and Vector_4D.
enum VectorIndex { X = 0, Y = 1, Z = 2, T = 3 };
enum UVIndex { U = 0, V = 1 };

struct Vector {
  double v[3];
  constexpr double& operator[](int i) { return v[i]; }
  constexpr double operator[](int i) const { return v[i]; }
};
struct UV_Vector {
  double v[2];
  constexpr double& operator[](int i) { return v[i]; }
  constexpr double operator[](int i) const { return v[i]; }
};
struct Vector_4D {
  double v[4];
  constexpr double& operator[](int i) { return v[i]; }
  constexpr double operator[](int i) const { return v[i]; }
};

inline void Make_Vector(Vector& a, double x, double y, double z) { a[X] = x; a[Y] = y; a[Z] = z; }
inline void VAdd(Vector& r, const Vector& a, const Vector& b) { r[X] = a[X] + b[X]; r[Y] = a[Y] + b[Y]; r[Z] = a[Z] + b[Z]; }
inline void VSub(Vector& r, const Vector& a, const Vector& b) { r[X] = a[X] - b[X]; r[Y] = a[Y] - b[Y]; r[Z] = a[Z] - b[Z]; }
inline void VScale(Vector& r, const Vector& a, double k) { r[X] = a[X] * k; r[Y] = a[Y] * k; r[Z] = a[Z] * k; }
inline double VDot(const Vector& a, const Vector& b) { return a[X] * b[X] + a[Y] * b[Y] + a[Z] * b[Z]; }
inline void VCross(Vector& r, const Vector& a, const Vector& b) {
  const Vector t{{a[Y] * b[Z] - a[Z] * b[Y], a[Z] * b[X] - a[X] * b[Z], a[X] * b[Y] - a[Y] * b[X]}};
  r = t;
}
inline double VLength(const Vector& a) { return std::sqrt(VDot(a, a)); }
inline void VNormalize(Vector& r, const Vector& a) { VScale(r, a, 1.0 / VLength(a)); }

// Further helpers in the same style.
inline void Make_UV_Vector(UV_Vector& a, double u, double v) { a[U] = u; a[V] = v; }
inline void Assign_Vector(Vector& r, const Vector& a) { r = a; }
inline void VAddEq(Vector& r, const Vector& a) { r[X] += a[X]; r[Y] += a[Y]; r[Z] += a[Z]; }
inline void VSubEq(Vector& r, const Vector& a) { r[X] -= a[X]; r[Y] -= a[Y]; r[Z] -= a[Z]; }
inline void VScaleEq(Vector& r, double k) { r[X] *= k; r[Y] *= k; r[Z] *= k; }
inline void VInverseScale(Vector& r, const Vector& a, double k) { VScale(r, a, 1.0 / k); }
// Component by component.
inline void VEvaluate(Vector& r, const Vector& a, const Vector& b) {
  r[X] = a[X] * b[X]; r[Y] = a[Y] * b[Y]; r[Z] = a[Z] * b[Z];
}
// r = a + k * b
inline void VAddScaled(Vector& r, const Vector& a, double k, const Vector& b) {
  r[X] = a[X] + k * b[X]; r[Y] = a[Y] + k * b[Y]; r[Z] = a[Z] + k * b[Z];
}
// r = ka * a + kb * b
inline void VLinComb2(Vector& r, double ka, const Vector& a, double kb, const Vector& b) {
  r[X] = ka * a[X] + kb * b[X]; r[Y] = ka * a[Y] + kb * b[Y]; r[Z] = ka * a[Z] + kb * b[Z];
}
inline double VSumSqr(const Vector& a) { return VDot(a, a); }
inline double VDist(const Vector& a, const Vector& b) {
  const double dx = a[X] - b[X], dy = a[Y] - b[Y], dz = a[Z] - b[Z];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline bool VEqual(const Vector& a, const Vector& b) { return a[X] == b[X] && a[Y] == b[Y] && a[Z] == b[Z]; }

// Zeroed heap values held by the scene language's declared identifiers; the owner frees
// them with MEM_FREE.
Vector* Create_Vector();
double* Create_Float();
UV_Vector* Create_UV_Vector();
Vector_4D* Create_Vector_4D();
