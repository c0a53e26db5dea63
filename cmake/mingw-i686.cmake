# Cross-builds for 32-bit Windows with Debian's i686 mingw-w64 toolchain (posix threads).
# Libraries come from the toolchain's own tree (zlib from libz-mingw-w64-dev) and from
# build/mingw-deps, where scripts/build-libpng-mingw installs libpng.  Another folder for
# those libraries can be given with -DKELNA_MINGW_DEPS=DIR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

if(NOT KELNA_MINGW_DEPS)
  get_filename_component(KELNA_MINGW_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/mingw-deps" ABSOLUTE)
endif()
# try_compile projects re-read this file; hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELNA_MINGW_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${KELNA_MINGW_DEPS})
# Build tools from the host; headers, libraries and packages only from the Windows trees.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The program links statically: take zlib's archive, not its import library (libz.dll.a),
# which would make kelna.exe need zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

