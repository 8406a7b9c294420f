# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu); the programs and tests run under qemu-user
# (qemu-aarch64), which finds the target's C and C++ libraries in the
# cross compiler's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ORBSET_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
find_program(ORBSET_QEMU_AARCH64 qemu-aarch64)
if(ORBSET_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBSET_QEMU_AARCH64} -L ${ORBSET_AARCH64_SYSROOT})
endif()

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH ${ORBSET_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
