// Placeholders for scene-language components that are not built yet.  Each stops the run
// with the interim message; the change that builds a component deletes its entries here.
#include "core/messages.h"
#include "parser/image_statements.h"
