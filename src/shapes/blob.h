#pragma once
void Init_Blob_Queue();
void Free_Blob_Queue();
