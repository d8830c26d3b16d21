# GoogleTest: the installed package where there is one (native builds), else
# built from Debian's googletest sources with the project's own compiler
# (the MinGW cross build), so that its tests link against a matching runtime.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
    set(googletest_source /usr/src/googletest)
    if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest not found: install libgtest-dev and googletest")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    # Its own build names the libraries GTest::gtest and GTest::gtest_main, as the package does.
    add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
