#pragma once
// Expressions: one value type of one to five doubles, so that floats, uv pairs, vectors,
// four-component vectors and colours mix in one grammar.
#include "core/colour.h"
#include "core/vector.h"

constexpr int EXPRESS_SIZE = 5;
using ExpressionValue = double[EXPRESS_SIZE];

// While above 0, the unchosen branch of a conditional is being read: its domain errors
// and warnings are suppressed, and random streams do not advance.
extern int Evaluation_Suppressed;

double Parse_Float();
double Allow_Float(double default_value);
int Allow_Vector(Vector& out);
void Parse_Vector(Vector& out);
void Parse_Vector4_Padded(double out[4]);
void Parse_Vector4D(Vector_4D& out);
void Parse_Vector2D(UV_Vector& out);
void Parse_UV_Vector(UV_Vector& out);
int Parse_Unknown_Vector(ExpressionValue out);
void Parse_Scale_Vector(Vector& out);
double Parse_Float_Param();
void Parse_Float_Param2(double* a, double* b);
void parse_vector_param(Vector& out);
void parse_vector_param2(Vector& a, Vector& b);
double Parse_Signed_Float_Constant();
void Parse_Colour(Colour& out);
// True when the current token can start an expression.
bool Token_Starts_Expression();
// A complete expression (the conditional level) of the wanted width; returns the width.
int Parse_Complete_Expression(ExpressionValue out, int wanted);
// Widens a value to the wanted width.
void promote_expression(ExpressionValue value, int* count, int wanted);
