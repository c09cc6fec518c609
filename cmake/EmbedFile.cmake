# Writes the bytes of INPUT as a C++ array definition into OUTPUT.
#   cmake -DINPUT=file.png -DOUTPUT=file.inc -DSYMBOL=name -P EmbedFile.cmake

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
