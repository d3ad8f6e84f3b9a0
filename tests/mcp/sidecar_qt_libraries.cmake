# The console sidecar must start on a machine without the GUI libraries: the only Qt libraries
# it may need at run time are Qt Core and Qt Network.
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "libQt6[A-Za-z]+" qtLibraries "${dynamic}")
list(SORT qtLibraries)
if(NOT qtLibraries STREQUAL "libQt6Core;libQt6Network")
    message(FATAL_ERROR "${PROGRAM} needs ${qtLibraries}, expected only libQt6Core and libQt6Network")
endif()
