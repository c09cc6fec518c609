# `make install` and `make uninstall`:
#   cmake -DMODE=install -DBUILD_DIR=dir -DPREFIX=prefix [-DDESTDIR=stage] -P InstallTree.cmake
#   cmake -DMODE=uninstall -DBUILD_DIR=dir -P InstallTree.cmake
#
# Install is `cmake --install --strip`, which lists the files it writes in the
# build folder's install manifest (with DESTDIR added here); it also notes the
# directories that did not exist before. Uninstall removes the manifest's files, then those directories
# once they are empty, and leaves every directory that was there before.

cmake_minimum_required(VERSION 3.22)

get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(created_record "${BUILD_DIR}/install_created_directories.txt")

if(MODE STREQUAL "install")
    if(NOT EXISTS "${BUILD_DIR}/cmake_install.cmake")
        message(FATAL_ERROR "${BUILD_DIR} is not a configured build folder")
    endif()
    get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
    if(DESTDIR)
        get_filename_component(DESTDIR "${DESTDIR}" ABSOLUTE)
    endif()

    # Which directories the install needs: install into a scratch root first.
    set(scratch "${BUILD_DIR}/install-scratch")
    file(REMOVE_RECURSE "${scratch}")
    set(ENV{DESTDIR} "${scratch}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
        RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
    endif()
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${scratch}" "${scratch}/*")
    set(created "")
    if(EXISTS "${created_record}")
        file(STRINGS "${created_record}" created)
    endif()
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${scratch}/${entry}" AND NOT EXISTS "${DESTDIR}/${entry}")
            list(APPEND created "${DESTDIR}/${entry}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${scratch}")
    list(REMOVE_DUPLICATES created)
    list(SORT created)
    list(JOIN created "\n" text)
    # Written before the install, so that uninstall can clean up after a failed one.
    file(WRITE "${created_record}" "${text}\n")

    if(DESTDIR)
        set(ENV{DESTDIR} "${DESTDIR}")
    else()
        unset(ENV{DESTDIR})
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --strip
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
    endif()
    # The manifest leaves DESTDIR out: put it in, or uninstall would remove files
    # of the same name outside the staging root.
    if(DESTDIR)
        file(STRINGS "${manifest}" files)
        list(TRANSFORM files PREPEND "${DESTDIR}")
        list(JOIN files "\n" text)
        file(WRITE "${manifest}" "${text}\n")
    endif()
elseif(MODE STREQUAL "uninstall")
    if(NOT EXISTS "${manifest}")
        message(STATUS "Nothing to uninstall: ${BUILD_DIR} holds no install manifest")
        return()
    endif()
    file(STRINGS "${manifest}" files)
    foreach(file IN LISTS files)
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            message(STATUS "Removing: ${file}")
            file(REMOVE "${file}")
        endif()
    endforeach()

    if(EXISTS "${created_record}")
        file(STRINGS "${created_record}" created)
        # Deepest first: a directory sorts after its parent.
        list(SORT created)
        list(REVERSE created)
        foreach(directory IN LISTS created)
            if(IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
                file(GLOB left LIST_DIRECTORIES true "${directory}/*" "${directory}/.*")
                if(NOT left)
                    message(STATUS "Removing: ${directory}/")
                    file(REMOVE_RECURSE "${directory}")
                endif()
            endif()
        endforeach()
    endif()
    file(REMOVE "${manifest}" "${created_record}")
else()
    message(FATAL_ERROR "MODE must be install or uninstall")
endif()
