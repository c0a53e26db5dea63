#pragma once
// Post-processing of the finished frame.
void Init_Post_Process();
void Open_Post_Process_Data_Output();
void Close_Post_Process_Data();
void Do_Post_Processing(const char* full_output_path);
void Free_Post_Process();
void Remove_Post_Process_Data();
