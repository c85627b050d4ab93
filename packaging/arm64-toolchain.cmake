# Cross build for the station's 64-bit ARM with Debian's cross compiler (crossbuild-essential-arm64) against
# the arm64 libraries in the sysroot QUORIN_SYSROOT (scripts/arm64-sysroot makes it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)

# Try-compiles read this file again, without the cache: hand them the sysroot through the environment.
if(QUORIN_SYSROOT)
  set(ENV{QUORIN_SYSROOT} "${QUORIN_SYSROOT}")
endif()
set(CMAKE_SYSROOT "$ENV{QUORIN_SYSROOT}")
if(NOT IS_DIRECTORY "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "QUORIN_SYSROOT (${CMAKE_SYSROOT}) is not an arm64 sysroot")
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(QUORIN_DEBIAN_ARCHITECTURE arm64)
