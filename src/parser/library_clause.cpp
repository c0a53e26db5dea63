/*
 * Reads a library clause in a fixed order, kind name, data source and parameters, filling one
 * library record on the way and loading it last. After the name and after the source, a peeked
 * comma decides whether another part follows; any other token is put back for the caller.
 */
#include "parser/library_clause.h"

#include "core/memory.h"
#include "functions/isosurface_library.h"
#include "parser/arrays.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/strings.h"
#include "parser/tokenizer.h"

IsosurfaceLibrary* Parse_Library_Clause() {
  Get_Token();
  if (CurrentToken.Token_Id != STRING_LITERAL_TOKEN) Expected_Token_Error(STRING_LITERAL_TOKEN);
  IsosurfaceLibrary* library = Create_Isosurface_Library();
  Init_Isosurface_Library(library, CurrentToken.Token_String);
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) {
    Unget_Token();
    // A kind name alone is complete: the library is loaded with no source or parameters set here.
    Load_Isosurface_Library(library);
    return library;
  }
  LibraryArray array{};  // read by the load below
  Get_Token();
  // An array element is not a whole array, so it takes the string branch, where it can be part of
  // the file name expression.
  if (CurrentToken.Token_Id == ARRAY_ID_TOKEN && !Token_Is_Array_Element) {
    const auto* source = static_cast<const ArrayIdentifier*>(CurrentToken.Data);
    array = {source->element_kind == FLOAT_ID_TOKEN, source->element_count, source->elements};
    library->array = &array;
    library->source_kind = LIBRARY_SOURCE_ARRAY;
  } else {
    Unget_Token();
    library->file_name = Parse_String();
  }
  Get_Token();
  if (CurrentToken.Token_Id == COMMA_TOKEN) {
    int count = 0;
    Parse_Float_List(0, &count);
    // The values are copied out of the parser's FloatList into a block that belongs to the
    // library.
    library->parameters = MEM_NEW_ARRAY(double, static_cast<size_t>(count), "isosurface lib_parm");
    for (int i = 0; i < count; i++) library->parameters[i] = FloatList[i];
    library->parameter_count = count;
  } else {
    Unget_Token();
  }
  Load_Isosurface_Library(library);
  return library;
}
