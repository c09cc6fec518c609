# The manual page and the changelog, both installed gzip-compressed as Debian
# wants them (`gzip -9n`: best compression, no name or time stamp inside, so
# the same sources always give the same bytes).

find_program(VELTRANE_GZIP gzip REQUIRED)

set(VELTRANE_CHANGELOG "${PROJECT_SOURCE_DIR}/packaging/linux/changelog")

# The manual page's date is that of the newest changelog entry, its version the project's.
file(STRINGS "${VELTRANE_CHANGELOG}" trailer_lines REGEX "^ -- ")
list(GET trailer_lines 0 newest_trailer)
if(NOT newest_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "${VELTRANE_CHANGELOG}: no date in the newest entry's trailer line")
endif()
set(day "${CMAKE_MATCH_1}")
set(month_name "${CMAKE_MATCH_2}")
set(year "${CMAKE_MATCH_3}")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names "${month_name}" month)
if(month LESS 0)
    message(FATAL_ERROR "${VELTRANE_CHANGELOG}: '${month_name}' in the newest entry's date is not a month")
endif()
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
    set(month "0${month}")
endif()
if(day LESS 10)
    set(day "0${day}")
endif()
set(VELTRANE_RELEASE_DATE "${year}-${month}-${day}")

set(documentation_dir "${CMAKE_BINARY_DIR}/documentation")
configure_file("${PROJECT_SOURCE_DIR}/packaging/linux/veltrane.1.in" "${documentation_dir}/veltrane.1" @ONLY)
configure_file("${VELTRANE_CHANGELOG}" "${documentation_dir}/changelog" COPYONLY)

set(compressed_documents "")
foreach(document IN ITEMS veltrane.1 changelog)
    add_custom_command(
        OUTPUT "${documentation_dir}/${document}.gz"
        COMMAND "${VELTRANE_GZIP}" -9nkf "${document}"
        # gzip gives the output its input's time; ninja wants it newer.
        COMMAND "${CMAKE_COMMAND}" -E touch "${document}.gz"
        DEPENDS "${documentation_dir}/${document}"
        WORKING_DIRECTORY "${documentation_dir}"
        COMMENT "Compressing ${document}"
        VERBATIM)
    list(APPEND compressed_documents "${documentation_dir}/${document}.gz")
endforeach()
add_custom_target(veltrane_documentation ALL DEPENDS ${compressed_documents})

install(FILES "${documentation_dir}/veltrane.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${documentation_dir}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/veltrane")
