# The local cloud as a CTest fixture named "cloud": started once per ctest run, before the
# first test that requires it, on free loopback ports, and stopped after the last one,
# whatever their results (tests/cloud/CMakeLists.txt adds the setup and cleanup tests).
# The chosen addresses are in ${KORVANE_CLOUD_ENV_FILE}; tests get its path in
# KORVANE_CLOUD_ENV and read it with kv::test::cloudEnv() (tests/support/cloud_env.h).
set(KORVANE_CLOUD_STATE ${CMAKE_BINARY_DIR}/cloud)
set(KORVANE_CLOUD_ENV_FILE ${KORVANE_CLOUD_STATE}/env)

# korvane_require_cloud(<test>...): existing ctest entries that need the cloud.
function(korvane_require_cloud)
    foreach(test IN LISTS ARGN)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED cloud)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "KORVANE_CLOUD_ENV=${KORVANE_CLOUD_ENV_FILE}")
    endforeach()
endfunction()

# korvane_cloud_test(<name> SOURCES ... [LIBS ...]): korvane_add_test that needs the cloud.
function(korvane_cloud_test name)
    korvane_add_test(${name} ${ARGN})
    korvane_require_cloud(${name})
endfunction()
