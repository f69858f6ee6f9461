# 32-bit Linux build on a 64-bit Debian machine: clang -m32 against the
# multilib runtime, run through the user-mode emulator (the machine itself
# refuses 32-bit programs). Its integer and pointer sizes are those of
# 32-bit Windows.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
