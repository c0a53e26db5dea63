#pragma once
void Free_Font_Cache();
