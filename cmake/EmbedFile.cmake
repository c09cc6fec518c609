# Embeds files as C++ byte arrays: the artwork and the typeface.
#
# Included, it defines
#   veltrane_embed_file(OUTPUT file.inc SYMBOL name INPUT file [CHECK command...] [DEPENDS ...] [COMMENT text])
# a build step that writes the bytes of INPUT as `const unsigned char SYMBOL[]`
# into OUTPUT, after CHECK (if given) has accepted the file; a refusal stops
# the build.
#
# Run as a script it does the writing:
#   cmake -DINPUT=file.png -DOUTPUT=file.inc -DSYMBOL=name -P EmbedFile.cmake

if(NOT CMAKE_SCRIPT_MODE_FILE)
    set(VELTRANE_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

    function(veltrane_embed_file)
        cmake_parse_arguments(EMBED "" "OUTPUT;SYMBOL;INPUT;COMMENT" "CHECK;DEPENDS" ${ARGN})
        set(check_command "")
        if(EMBED_CHECK)
            set(check_command COMMAND ${EMBED_CHECK})
        endif()
        if(NOT EMBED_COMMENT)
            set(EMBED_COMMENT "Embedding ${EMBED_INPUT}")
        endif()
        add_custom_command(
            OUTPUT "${EMBED_OUTPUT}"
            ${check_command}
            COMMAND "${CMAKE_COMMAND}" "-DINPUT=${EMBED_INPUT}" "-DOUTPUT=${EMBED_OUTPUT}" "-DSYMBOL=${EMBED_SYMBOL}"
                    -P "${VELTRANE_EMBED_SCRIPT}"
            DEPENDS "${EMBED_INPUT}" "${VELTRANE_EMBED_SCRIPT}" ${EMBED_DEPENDS}
            COMMENT "${EMBED_COMMENT}"
            VERBATIM)
    endfunction()

    return()
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the list into lines of 16 bytes to keep the file readable by tools.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT} by cmake/EmbedFile.cmake; do not edit.\n"
    "const unsigned char ${SYMBOL}[${size}] = {\n    ${bytes}\n};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
