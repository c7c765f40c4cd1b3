# Cross-builds the suite for 64-bit Windows with Debian's mingw-w64 (the
# posix-threads flavour, whose C++ library has std::thread and std::mutex).
# The tests run under wine: CMAKE_CROSSCOMPILING_EMULATOR is the wrapper
# that runs a program there with the build tree's own wine prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FRAMECAST_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FRAMECAST_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FRAMECAST_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FRAMECAST_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FRAMECAST_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator, wine in a prefix of the build tree, is set up in
# cross_testing.cmake.

# Every program, tests included, linked statically: it needs no DLL beyond
# the system's own (no libstdc++, libgcc or winpthread beside it).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
