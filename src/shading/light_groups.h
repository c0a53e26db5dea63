#pragma once
void Init_Light_Groups();
void Free_Light_Groups();
