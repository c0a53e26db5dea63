#pragma once
// Banner, help pages and the options summary.

// The version the banner names.
constexpr const char* KELNA_VERSION = "0.1";

// What the build was made with and for, as the banner shows it.
#if defined(_WIN32)
#define KELNA_BUILD_PLATFORM "Windows"
#elif defined(__linux__)
#define KELNA_BUILD_PLATFORM "Linux"
#else
#define KELNA_BUILD_PLATFORM "unknown platform"
#endif
#if defined(__x86_64__)
#define KELNA_BUILD_CPU "x86_64"
#elif defined(__i386__)
#define KELNA_BUILD_CPU "i386"
#elif defined(__aarch64__)
#define KELNA_BUILD_CPU "aarch64"
#else
#define KELNA_BUILD_CPU "cpu"
#endif
#if defined(__clang__)
#define KELNA_BUILD_COMPILER "clang"
#elif defined(__GNUC__)
#define KELNA_BUILD_COMPILER "g++"
#else
#define KELNA_BUILD_COMPILER "c++"
#endif
constexpr const char* KELNA_BUILD_TAG = KELNA_BUILD_PLATFORM "-" KELNA_BUILD_CPU "-" KELNA_BUILD_COMPILER;

// The help pages that can be asked for; any other page number shows the credits.
constexpr int FIRST_USAGE_PAGE = 0;
constexpr int LAST_USAGE_PAGE = 7;

void Print_Banner();
void Print_Full_Usage();
void Print_Usage_Page(int page, int exit_after);
void Print_Credits();
void Print_Active_Options();
// The label followed by ".On" or "Off", on the render stream.
void Print_On_Off_Line(const char* label, int flag);
