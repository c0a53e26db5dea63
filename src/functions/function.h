#pragma once
// User functions: the records of the function language, their list and their life.
#include <cstdint>

struct Pigment;
struct IsosurfaceLibrary;
struct FunctionRecord;

// A built-in routine: the record and a point it may overwrite.
using FunctionEvaluator = double (*)(FunctionRecord* function, double* point);

// One constant slot of the byte code: a number, or the record a call op calls.  A record
// reference never travels through floating point.
union FunctionConstant {
  double value;
  FunctionRecord* function;
};
// A constant slot travels through the 8-byte entries of the evaluation stacks.
static_assert(sizeof(FunctionConstant) == sizeof(double));

struct FunctionRecord {
  unsigned char* op_codes;
  FunctionConstant* constants;
  int op_count;
  int constant_count;
  unsigned char variable_mask;
  unsigned char uses_other_functions;
  char* name;
  double* parameters;
  int parameter_count;
  double sign;
  FunctionEvaluator evaluator;
  double max_gradient;
  double found_gradient;
  void* owner;
  double threshold;
  FunctionRecord* prev;
  FunctionRecord* next;
  IsosurfaceLibrary* library;
  Pigment* pigment;
  double* exponent_cache;
  // 1 + the deepest nesting of the functions it calls: how deep its evaluation recurses.
  int nesting;
};

struct FunctionListHead {
  FunctionRecord* head;
  FunctionRecord* tail;
};
extern FunctionListHead FunctionList;

// The record whose evaluator marks byte code ("imp_func").
extern FunctionRecord CompiledFunctionMarker;

// A new record with the name (copied), sign 1, appended to FunctionList, which owns every
// record until the end of the frame.
FunctionRecord* New_Function_Record(const char* name);
FunctionRecord* Copy_Function(const FunctionRecord* function);
// Unlinks the record and frees what it owns; the record's own block stays with the caller.
void Destroy_Function(FunctionRecord* function);
void Destroy_All_Functions();

// Farthest depth an isosurface searches; the trace sets it around every nearest-hit search.
extern double IsosurfaceDepthLimit;
