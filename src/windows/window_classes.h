#pragma once
// The names of the program's window classes (registered together at start-up; other
// programs find the main window by its class).

constexpr const char* MAIN_WINDOW_CLASS = "KlnMainWinClass";
constexpr const char* MESSAGE_WINDOW_CLASS = "KlnMessageWinClass";
constexpr const char* RENDER_WINDOW_CLASS = "KlnRenderWinClass";
constexpr const char* SPLASH_WINDOW_CLASS = "KlnSplashWinClass";
