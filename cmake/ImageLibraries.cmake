# Debian's framework decodes PNG and JPEG with the system's libraries, which a
# library that compiles the framework's graphics module must link.
#   veltrane_link_image_libraries(target)

if(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/WindowsLibraries.cmake")
endif()
find_package(PNG QUIET)
find_package(JPEG QUIET)

function(veltrane_link_image_libraries target)
    if(PNG_FOUND)
        target_link_libraries(${target} PRIVATE PNG::PNG)
    endif()
    if(JPEG_FOUND)
        target_link_libraries(${target} PRIVATE JPEG::JPEG)
    endif()
endfunction()
