#include "parser/arrays.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/symbols.h"
#include "parser/tokenizer.h"

bool Token_Is_Array_Element = false;

namespace {

// Arrays whose initialiser is being read: not yet stored anywhere, so a fatal error inside
// the initialiser leaves them to Free_Pending_Arrays.  An array stored as an element of an
// outer one belongs to that one, so the entries never share a block.
constexpr int MAX_ARRAY_NESTING = 64;
ArrayIdentifier* pending_arrays[MAX_ARRAY_NESTING];
int pending_count = 0;

struct Pending_Array_Scope {
  explicit Pending_Array_Scope(ArrayIdentifier* array) {
    if (pending_count == MAX_ARRAY_NESTING) {
      Destroy_Array(array);
      Fatal_Error("Arrays nested too deeply.");
    }
    pending_arrays[pending_count++] = array;
  }
  void release() { pending_arrays[--pending_count] = nullptr; }
  Pending_Array_Scope(const Pending_Array_Scope&) = delete;
  Pending_Array_Scope& operator=(const Pending_Array_Scope&) = delete;
};

// Restores a flag of the tokenizer on every way out.
struct Saved {
  int* flag;
  int value;
  explicit Saved(int* f, int v) : flag(f), value(*f) { *f = v; }
  ~Saved() { *flag = value; }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;
};

void expect(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

// trunc(value + 1e-8) for a subscript or size already known to lie in the int range.
int index_of(double value) { return static_cast<int>(std::trunc(value + 1e-8)); }

void parse_array_initializer(int d, int first, ArrayIdentifier* array) {
  // Each level opens a brace of its own, so that a missing `}` names the array.
  Expect_Open_Brace_Of(ARRAY_TOKEN);
  if (d < array->last_dimension) {
    for (int i = 0; i < array->sizes[d]; i++) parse_array_initializer(d + 1, first + i * array->strides[d], array);
  } else {
    // Every element shares the array's kind: a value of another kind is refused at any
    // edition level.
    const Element_Store_Scope scope(&array->element_kind);
    for (int i = 0; i < array->sizes[d]; i++) {
      if (!Parse_Declaration_Value(array->element_kind, &array->element_kind, &array->elements[first + i], 0, 0))
        Fatal_Error("Insufficent number of initializers");
      Skip_Optional_Comma();
    }
  }
  Expect_Close_Brace();
  Skip_Optional_Comma();
}

// The index of one subscript, checked on the double so that infinities and NaN never reach
// an int conversion.
int parse_subscript(int size) {
  expect(LEFT_SQUARE_TOKEN);
  const double value = Parse_Float();
  if (value < 0.0) Fatal_Error("Negative subscript");
  // NaN and infinity land here too: they name no element.
  if (!(value + 1e-8 < static_cast<double>(size))) Fatal_Error("Array subscript out of range");
  expect(RIGHT_SQUARE_TOKEN);
  return index_of(value);
}

// The element offset of the subscripts that follow; the caller has seen the `[`.
int parse_element_offset(const ArrayIdentifier* array) {
  // Subscripts are plain expressions, whatever reads the identifier they belong to.
  const Saved uninitialized(&Allow_Uninitialized_Elements, 0);
  const Saved name_mode(&Ifdef_Name_Mode, 0);
  int offset = 0;
  for (int d = 0; d <= array->last_dimension; d++) offset += parse_subscript(array->sizes[d]) * array->strides[d];
  return offset;
}

ArrayIdentifier* array_of(int* kind_slot, void** data_slot) {
  if (kind_slot == nullptr || data_slot == nullptr || *kind_slot != ARRAY_ID_TOKEN) return nullptr;
  return static_cast<ArrayIdentifier*>(*data_slot);
}

// The array identifier inside dimensions( ) and dimension_size( ).
const ArrayIdentifier* parse_array_argument() {
  Get_Token();
  if (CurrentToken.Token_Id != ARRAY_ID_TOKEN || CurrentToken.Data == nullptr) Expected_Token_Error(ARRAY_ID_TOKEN);
  return static_cast<const ArrayIdentifier*>(CurrentToken.Data);
}

}  // namespace

ArrayIdentifier* Parse_Array_Declare() {
  const Saved directives(&DirectivesEnabled, 0);
  int sizes[MAX_ARRAY_DIMENSIONS];
  int count = 0;
  double total = 1.0;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id != LEFT_SQUARE_TOKEN) break;
    if (count == MAX_ARRAY_DIMENSIONS) Fatal_Error("Too many array dimensions");
    const double size = Parse_Float();
    // Checked on the double: a size below 1, NaN or one past the int range names no array.
    if (!(size + 1e-8 >= 1.0)) Fatal_Error("Array dimensions must be at least 1.");
    if (!(size + 1e-8 < 2147483647.0)) Fatal_Error("Too many array elements.");
    sizes[count] = index_of(size);
    total *= sizes[count];
    if (total > 2147483647.0) Fatal_Error("Too many array elements.");
    count++;
    expect(RIGHT_SQUARE_TOKEN);
  }
  // An array needs at least one dimension: without one no subscript could reach it.
  if (count == 0) Expected_Token_Error(LEFT_SQUARE_TOKEN);

  auto* array = MEM_NEW(ArrayIdentifier, "array");
  array->last_dimension = count - 1;
  array->element_kind = EMPTY_ARRAY_TOKEN;
  array->element_count = static_cast<int>(total);
  for (int d = 0; d < count; d++) array->sizes[d] = sizes[d];
  array->strides[count - 1] = 1;
  for (int d = count - 2; d >= 0; d--) array->strides[d] = array->strides[d + 1] * array->sizes[d + 1];
  array->elements = MEM_NEW_ARRAY(void*, static_cast<size_t>(array->element_count), "array");

  if (CurrentToken.Token_Id == LEFT_CURLY_TOKEN) {
    Unget_Token();
    // Owned by a scope guard until it is complete: a fatal error inside the initialiser
    // frees it with the rest of the run.
    Pending_Array_Scope pending(array);
    parse_array_initializer(0, 0, array);
    pending.release();
  } else {
    Unget_Token();
  }
  return array;
}

void Free_Pending_Arrays() {
  while (pending_count > 0) {
    ArrayIdentifier* array = pending_arrays[--pending_count];
    pending_arrays[pending_count] = nullptr;
    Destroy_Array(array);
  }
}

ArrayIdentifier* Copy_Array(const ArrayIdentifier* array) {
  if (array == nullptr) return nullptr;
  auto* copy = MEM_NEW(ArrayIdentifier, "array");
  *copy = *array;
  copy->elements = MEM_NEW_ARRAY(void*, static_cast<size_t>(array->element_count), "array");
  for (int i = 0; i < array->element_count; i++)
    copy->elements[i] = Copy_Identifier_Data(array->elements[i], array->element_kind);
  return copy;
}

void Destroy_Array(ArrayIdentifier* array) {
  if (array == nullptr) return;
  Release_Identifier_Storage(array, array + 1);
  if (array->elements != nullptr) {
    Release_Identifier_Storage(array->elements, array->elements + array->element_count);
    for (int i = 0; i < array->element_count; i++) {
      void* element = array->elements[i];
      array->elements[i] = nullptr;
      Destroy_Identifier_Data(element, array->element_kind);
    }
    MEM_FREE(array->elements);
  }
  MEM_FREE(array);
}

bool Parse_Array_Subscripts(int** kind_slot, void*** data_slot) {
  bool read = false;
  for (;;) {
    ArrayIdentifier* array = array_of(*kind_slot, *data_slot);
    if (array == nullptr || Skip_Source_Spaces() != '[') return read;
    const int offset = parse_element_offset(array);
    read = true;
    *kind_slot = &array->element_kind;
    *data_slot = &array->elements[offset];
    if (**data_slot == nullptr) {
      if (!Allow_Uninitialized_Elements) Fatal_Error("Attempt to access uninitialized array element.");
      return read;
    }
  }
}

bool Array_Element_Defined(int* kind_slot, void** data_slot) {
  for (;;) {
    ArrayIdentifier* array = array_of(kind_slot, data_slot);
    if (array == nullptr || Skip_Source_Spaces() != '[') return true;
    const int offset = parse_element_offset(array);
    kind_slot = &array->element_kind;
    data_slot = &array->elements[offset];
    if (*data_slot == nullptr) return false;
  }
}

double Parse_Dimensions() {
  expect(LEFT_PAREN_TOKEN);
  const ArrayIdentifier* array = parse_array_argument();
  expect(RIGHT_PAREN_TOKEN);
  return array->last_dimension + 1;
}

double Parse_Dimension_Size() {
  expect(LEFT_PAREN_TOKEN);
  const ArrayIdentifier* array = parse_array_argument();
  expect(COMMA_TOKEN);
  const double d = std::trunc(Parse_Float());
  expect(RIGHT_PAREN_TOKEN);
  if (!(d >= 1.0 && d <= array->last_dimension + 1)) return 0.0;
  return array->sizes[static_cast<int>(d) - 1];
}
