#pragma once
// The transcendental functions of the statement parsers: the engine's portable ones, so
// that every platform reads a scene to the same numbers.
#if __has_include("core/portable_math.h")
#include "core/portable_math.h"
namespace statement_math {
inline double tan(double x) { return kmath::tan(x); }
inline double cos(double x) { return kmath::cos(x); }
}  // namespace statement_math
#else
#include <cmath>
namespace statement_math {
inline double tan(double x) { return std::tan(x); }
inline double cos(double x) { return std::cos(x); }
}  // namespace statement_math
#endif
