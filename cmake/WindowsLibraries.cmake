# The framework's image and compression libraries for the Windows target, all
# static: zlib from Debian's MinGW package, libpng and libjpeg-turbo as built by
# tools/build-windows-libs.sh into VELTRANE_WINDOWS_LIBS.

set(VELTRANE_WINDOWS_LIBS "" CACHE PATH "Prefix of the target's libpng and libjpeg (tools/build-windows-libs.sh)")
if(NOT EXISTS "${VELTRANE_WINDOWS_LIBS}/include/jpegint.h")
    message(FATAL_ERROR "VELTRANE_WINDOWS_LIBS must name a prefix built by tools/build-windows-libs.sh "
                        "(`make windows` does both)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VELTRANE_WINDOWS_LIBS}")

# zlib's package ships an import library beside libz.a, and the import library
# would win: ask for the archive by its file name.
find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
