// Placeholders for function components that are not built yet; the change that builds a
// component deletes its entries here.
#include "functions/function.h"
#include "functions/isoblob.h"

void Init_Isoblob_Queue() {}
void Free_Isoblob_Queue() {}
