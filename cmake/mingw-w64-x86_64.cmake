# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, for std::thread and std::mutex). Programs are linked
# statically, so they need nothing beyond what every Windows has; tests run
# under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(HERO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HERO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HERO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HERO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${HERO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
