# Strips SOURCE into TARGET with the commit's time stamp (EPOCH) when SOURCE
# has been built; otherwise leaves TARGET absent.
#   cmake -DSOURCE=... -DTARGET=... -DSTRIP=... -DEPOCH=... -P strip_if_built.cmake
if(EXISTS "${SOURCE}")
    set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
    execute_process(COMMAND "${STRIP}" -o "${TARGET}" "${SOURCE}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot strip ${SOURCE}")
    endif()
endif()
