#pragma once
void Init_Isoblob_Queue();
void Free_Isoblob_Queue();
