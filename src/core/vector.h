#pragma once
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
