/*
 * Keeps the function records on one doubly linked list and manages their life. Creation appends a
 * record at the tail, copying duplicates the arrays behind it, and destruction unlinks it and
 * frees its contents. Destroy_Function leaves the record's own block allocated, so
 * Destroy_All_Functions frees that block itself, once the unlinking has moved the head on to the
 * next record. The three evaluators are reset in both of its branches, even when the records stay.
 */
#include "functions/function.h"

#include <cstring>

#include "core/hooks.h"
#include "core/memory.h"
#include "core/options.h"
#include "functions/function_gradient.h"
#include "functions/function_interval.h"
#include "functions/function_vm.h"

FunctionListHead FunctionList = {nullptr, nullptr};

FunctionRecord* New_Function_Record(const char* name) {
  auto* f = MEM_NEW(FunctionRecord, "function");
  f->name = Mem_Strdup(name);
  f->nesting = 1;
  f->sign = 1.0;
  f->max_gradient = 1.1;
  f->prev = FunctionList.tail;
  if (FunctionList.tail != nullptr) FunctionList.tail->next = f;
  else FunctionList.head = f;
  FunctionList.tail = f;
  return f;
}
FunctionRecord* Copy_Function(const FunctionRecord* source) {
  FunctionRecord* f = New_Function_Record(source->name);
  // The assignment below overwrites the whole record, so the list link and the name made for the
  // new record are saved first and put back afterwards. Otherwise the copy would share the
  // source's name block and sit in the wrong place in the list.
  FunctionRecord* prev = f->prev;
  char* name = f->name;
  *f = *source;
  f->prev = prev;
  f->next = nullptr;
  f->name = name;
  f->found_gradient = 0.0;
  // Left empty so that the copy computes its own cache on first use instead of sharing a block
  // that both records would free.
  f->exponent_cache = nullptr;
  f->op_codes = nullptr;
  f->constants = nullptr;
  f->parameters = nullptr;
  if (source->op_count > 0) {
    f->op_codes = MEM_NEW_ARRAY(unsigned char, source->op_count, "function op codes");
    std::memcpy(f->op_codes, source->op_codes, source->op_count);
  }
  if (source->constant_count > 0) {
    f->constants = MEM_NEW_ARRAY(FunctionConstant, source->constant_count, "function constants");
    std::memcpy(f->constants, source->constants, sizeof(FunctionConstant) * source->constant_count);
  }
  if (source->parameter_count > 0) {
    f->parameters = MEM_NEW_ARRAY(double, source->parameter_count, "function parameters");
    std::memcpy(f->parameters, source->parameters, sizeof(double) * source->parameter_count);
  }
  f->pigment = source->pigment != nullptr ? Shading_Hooks.Copy_Pigment(source->pigment) : nullptr;
  // A copy is a function of its own: the shape that used the source does not use it.
  f->owner = nullptr;
  return f;
}
void Destroy_Function(FunctionRecord* f) {
  if (f == nullptr) return;
  if (f->prev != nullptr) f->prev->next = f->next;
  else if (FunctionList.head == f) FunctionList.head = f->next;
  if (f->next != nullptr) f->next->prev = f->prev;
  else if (FunctionList.tail == f) FunctionList.tail = f->prev;
  f->prev = f->next = nullptr;
  MEM_FREE(f->name);
  f->name = nullptr;
  // The counts decide whether an array is freed, so a count may be above zero only while its array
  // is allocated.
  if (f->parameter_count > 0) MEM_FREE(f->parameters);
  f->parameters = nullptr;
  f->parameter_count = 0;
  if (f->op_count > 0) MEM_FREE(f->op_codes);
  f->op_codes = nullptr;
  f->op_count = 0;
  if (f->constant_count > 0) MEM_FREE(f->constants);
  f->constants = nullptr;
  f->constant_count = 0;
  Shading_Hooks.Destroy_Pigment(f->pigment);
  f->pigment = nullptr;
  if (f->exponent_cache != nullptr) MEM_FREE(f->exponent_cache);
  f->exponent_cache = nullptr;
}
void Destroy_All_Functions() {
  // In a persistent animation the identifiers and the labelled objects that hold functions
  // live on into the next frame: their functions stay until the render ends.
  if (Options.Persistent_Animation && Options.Terminated == 0) {
    Reset_Function_Evaluation();
    Reset_Function_Gradient();
    Reset_Function_Interval();
    return;
  }
  while (FunctionList.head != nullptr) {
    FunctionRecord* f = FunctionList.head;
    Destroy_Function(f);
    MEM_FREE(f);
  }
  FunctionList = {nullptr, nullptr};
  Reset_Function_Evaluation();
  Reset_Function_Gradient();
  Reset_Function_Interval();
}
