/*
 * Declares Free_Iteration_Stack, which takes no arguments and returns nothing.
 */
#pragma once
void Free_Iteration_Stack();
