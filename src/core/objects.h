#pragma once
// The object framework: method tables, intersection stacks and the shared object operations.
void Free_Istacks();
