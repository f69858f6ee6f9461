# Helpers shared by the subsystem CMakeLists files.

# korvane_base: what every Korvane target builds with: the src/ include root,
# warnings, and on the host the stand-ins for the few Win32 calls that
# portable code makes.
add_library(korvane_base INTERFACE)
target_include_directories(korvane_base INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(korvane_base INTERFACE korvane_warnings)
if(WIN32)
    target_link_libraries(korvane_base INTERFACE
        comctl32 comdlg32 shlwapi shell32 ole32 oleaut32 uuid gdi32 user32 advapi32 kernel32)
endif()

# Tests run on the host natively and in both Windows builds under Wine (the
# runner is the crosscompiling emulator, which takes the WoW64 Wine for a
# 32-bit program).
set(KORVANE_RUN_TESTS ON)
if(WIN32)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
endif()

include(GoogleTest)
# What a test executable returns when it skipped a test and failed none.
set(KORVANE_SKIPPED_EXIT_CODE 77)

# korvane_test_dir(NAME LIBS...): every *_test.cpp of the calling folder is
# one test executable NAME_tests, built in all three builds; every
# win/*_test.cpp is NAME_win_tests, built for Windows only. Fixtures are
# found through KORVANE_FIXTURES (tests/fixtures).
function(korvane_test_dir name)
    file(GLOB portable CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win/*_test.cpp)
    if(portable)
        korvane_add_test_executable(${name}_tests "${portable}" ${ARGN})
    endif()
    if(platform AND WIN32)
        korvane_add_test_executable(${name}_win_tests "${platform}" ${ARGN})
    endif()
endfunction()

function(korvane_add_test_executable target sources)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARGN} korvane_test_support korvane_base korvane_test_main)
    if(NOT KORVANE_RUN_TESTS)
        return()
    endif()
    # A skipped test makes its entry "skipped" in CTest's summary, never
    # "Passed" (the exit code of tests/support/test_main.cpp).
    if(WIN32)
        # One process per executable: Wine start-up dominates otherwise.
        # They share one X display and Wine's idea of the active window, so
        # two at once take focus from each other's windows.
        add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
        set_tests_properties(${target} PROPERTIES TIMEOUT 600 RESOURCE_LOCK wine_display
                                                  SKIP_RETURN_CODE ${KORVANE_SKIPPED_EXIT_CODE})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE ${KORVANE_SKIPPED_EXIT_CODE})
    endif()
endfunction()
