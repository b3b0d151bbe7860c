# Included by the top-level build: cross-builds host/windows as a project of its own with
# MinGW-w64 (target korvane_windows), when the cross compiler is installed. Its programs and
# libraries land in ${KORVANE_WINDOWS_BINARY_DIR}/bin.
find_program(KORVANE_MINGW_CXX x86_64-w64-mingw32-g++)
find_program(KORVANE_MINGW_WINDRES x86_64-w64-mingw32-windres)
if(NOT KORVANE_MINGW_CXX OR NOT KORVANE_MINGW_WINDRES)
    message(STATUS "MinGW-w64 not found: the Windows host is not built")
    return()
endif()

include(ExternalProject)
set(KORVANE_WINDOWS_BINARY_DIR ${CMAKE_BINARY_DIR}/windows)
if(CMAKE_BUILD_TYPE)
    set(korvane_windows_build_type ${CMAKE_BUILD_TYPE})
else()
    set(korvane_windows_build_type Release)
endif()
ExternalProject_Add(korvane_windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/host/windows
    BINARY_DIR ${KORVANE_WINDOWS_BINARY_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/windows-stamps
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DCMAKE_BUILD_TYPE=${korvane_windows_build_type}
               -DKORVANE_WINDOWS_STANDINS=ON
    # The inner build decides what is out of date.
    BUILD_ALWAYS TRUE
    INSTALL_COMMAND "")
