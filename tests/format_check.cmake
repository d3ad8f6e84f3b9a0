# Fails when clang-format, with the repository's .clang-format, would change any C++ source:
# the whole tree is kept formatted, so a diff here is a file that was committed unformatted.
# Run as: cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<repository root> -P format_check.cmake
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
    message(FATAL_ERROR "clang-format not found (scripts/install-deps installs it)")
endif()
set(folders ai app bench core gui guiservices mcp platform scanners services sidecar tests ui)
set(sources)
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    list(APPEND sources ${found})
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --style=file ${sources}
                WORKING_DIRECTORY "${SOURCE_DIR}"
                RESULT_VARIABLE result
                ERROR_VARIABLE diagnostics)
if(NOT result EQUAL 0)
    string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${diagnostics}")
    list(REMOVE_DUPLICATES lines)
    string(REPLACE ";" "\n" lines "${lines}")
    message(FATAL_ERROR "clang-format would change these files (run clang-format -i on them):\n${lines}")
endif()
message(STATUS "${count} sources formatted")
