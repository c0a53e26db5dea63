#pragma once
// The post_process block of global_settings: the list of image effects run after the frame.
// Reads from the opening brace to the closing one; the caller has read the keyword and
// checked its edition level.
void Parse_Post_Process_Block();
