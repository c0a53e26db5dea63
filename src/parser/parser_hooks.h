#pragma once
// Fills the table of scene-input operations the messages call (core/hooks.h).
void Install_Parser_Hooks();
