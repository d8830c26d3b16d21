# Cross-compiles for 64-bit Windows with clang, against the headers and
# libraries of MinGW-w64 GCC 12 (posix thread model), linked by lld.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-target.cmake)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_ASM_COMPILER clang-14)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_ASM_COMPILER_TARGET ${triple})

# Without a sysroot clang would also search the host's /usr/include and /usr/lib.
set(CMAKE_SYSROOT ${mingw_root})

# GCC's own files: clang does not take Debian's folder name (12-posix) for a
# GCC version, so it finds neither the C++ library nor crtbegin.o by itself.
set(gcc_dir /usr/lib/gcc/${triple}/12-posix)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${gcc_dir}/include/c++ ${gcc_dir}/include/c++/${triple} ${gcc_dir}/include/c++/backward)

# One self-contained executable, as with GCC. The posix thread model's C++
# library needs winpthreads, which GCC links by itself; lld resolves archives
# in any order, so it may be named first.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -static -B${gcc_dir} -L${gcc_dir} -lpthread")
