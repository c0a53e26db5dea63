// The shared shape-test helpers, built into this program too: the shapes' statement readers
// are checked with the same fixtures as the shapes.
#include "../shapes/shape_support.cpp"
#include "../shapes/shape_checks.cpp"
