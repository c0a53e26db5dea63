#include "core/vector.h"

#include "core/memory.h"

Vector* Create_Vector() { return MEM_NEW(Vector, "vector"); }
double* Create_Float() { return MEM_NEW(double, "float"); }
UV_Vector* Create_UV_Vector() { return MEM_NEW(UV_Vector, "uv vector"); }
Vector_4D* Create_Vector_4D() { return MEM_NEW(Vector_4D, "4d vector"); }
