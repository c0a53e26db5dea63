#pragma once
// Random-number streams of the scene language (seed/rand).
void Init_Random_Streams();
void Free_Random_Streams();
int create_random_stream(int seed);
double random_stream_next(int number);
int Random_Stream_Count();
