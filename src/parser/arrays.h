#pragma once
// Arrays: up to five dimensions of identifier values of one kind, declared with `array`,
// filled by an initialiser or element by element, and read through subscripts that the
// lexer resolves.

constexpr int MAX_ARRAY_DIMENSIONS = 5;

struct ArrayIdentifier {
  int last_dimension;   // number of dimensions - 1
  int element_kind;     // shared by every element; EMPTY_ARRAY_TOKEN until the first is stored
  int element_count;    // the product of the sizes
  int sizes[MAX_ARRAY_DIMENSIONS];
  int strides[MAX_ARRAY_DIMENSIONS];  // row-major: the last dimension has stride 1
  void** elements;      // element_count values, null while an element has none
};

// Set by the lexer for the identifier token it has just produced: true when that token is
// an element reached through subscripts.
extern bool Token_Is_Array_Element;

// The value after the word `array` of a declaration; the caller stores it.
ArrayIdentifier* Parse_Array_Declare();
// Frees the arrays whose initialiser a fatal error interrupted; nothing when there are none.
void Free_Pending_Arrays();
ArrayIdentifier* Copy_Array(const ArrayIdentifier* array);
void Destroy_Array(ArrayIdentifier* array);

// Called by the lexer after an array identifier: while the slots name an array and the next
// character is `[`, reads the subscripts and moves the slots to the element.  An element
// without a value is fatal unless uninitialised elements are allowed.  Returns true when
// subscripts were read.
bool Parse_Array_Subscripts(int** kind_slot, void*** data_slot);
// The #ifdef/defined test of a name already found: follows subscripts when they come and
// tells whether the element (or the identifier) has a value.
bool Array_Element_Defined(int* kind_slot, void** data_slot);

// dimensions(A) and dimension_size(A, n); the word has just been read.
double Parse_Dimensions();
double Parse_Dimension_Size();
