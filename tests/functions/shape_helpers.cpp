// The shared shape-test helpers, built into this program too so that the function shapes
// are checked the same way as the other shapes.
#include "../shapes/shape_support.cpp"
#include "../shapes/shape_checks.cpp"
