# The Windows program: cross-built into windows/ of this build (reused between
# runs: the target libraries once, then only what changed), then read and run
# under Wine with the same link settings as this build.

cmake_host_system_information(RESULT windows_jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(windows_jobs GREATER 4)
    set(windows_jobs 4)
endif()

set(windows_dir "${CMAKE_BINARY_DIR}/windows")
set(windows_settings "")
foreach(setting IN ITEMS VELTRANE_DOWNLOAD_HOST VELTRANE_PRODUCT_SITE_HOST VELTRANE_WINDOWS_SITE_HOST
                         VELTRANE_MACINTOSH_SITE_HOST VELTRANE_LINUX_SITE_HOST VELTRANE_AUTHOR_PAGE_ADDRESS
                         VELTRANE_ARTWORK_FILE)
    list(APPEND windows_settings "-D${setting}=${${setting}}")
endforeach()

add_test(NAME build.windows
    COMMAND "${PROJECT_SOURCE_DIR}/tools/build-windows.sh" "${windows_dir}" ${windows_jobs} ${windows_settings})
# The build's own tools come from this build.
set_tests_properties(build.windows PROPERTIES FIXTURES_SETUP windows PROCESSORS ${windows_jobs} TIMEOUT 3000
    ENVIRONMENT "VELTRANE_HOST_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools")

set(windows_env
    "VELTRANE_WINDOWS_DIR=${windows_dir}" "VELTRANE_VERSION=${PROJECT_VERSION}"
    "VELTRANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VELTRANE_WINE_DIR=${CMAKE_BINARY_DIR}/wine")
veltrane_e2e_test(test_wine.SourceListTests NO_DISPLAY ENV ${windows_env})
veltrane_e2e_test(test_wine.ExecutableTests NO_DISPLAY ENV ${windows_env})
veltrane_e2e_test(test_wine.ProgramTests ENV ${windows_env})
veltrane_e2e_test(test_wine.ScaledProgramTests X_OPTIONS --wm --screen=2560x1600 --scale=2 ENV ${windows_env})
veltrane_e2e_test(test_wine.BrowserFailureTests ENV ${windows_env})
veltrane_e2e_test(test_wine.InstallerTests ENV ${windows_env})
set_tests_properties(e2e.test_wine.ExecutableTests e2e.test_wine.ProgramTests e2e.test_wine.ScaledProgramTests
                     e2e.test_wine.BrowserFailureTests e2e.test_wine.InstallerTests
    PROPERTIES FIXTURES_REQUIRED windows)
