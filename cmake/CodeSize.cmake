# Only what the program can reach goes into its binaries. The framework's
# modules are compiled as a few large units, and without this the linker takes
# a whole module for the one function it needs: about 2 MiB of the program's
# resident memory was framework code it never runs, mapped in around the code
# it does. Relative relocations are packed (DT_RELR), so that the dynamic
# linker reads a few kilobytes of them at start instead of several hundred.
# Included before any target is defined.

option(VELTRANE_DROP_UNUSED_CODE "Link only the functions and data the binaries reach" ON)

if(VELTRANE_DROP_UNUSED_CODE AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options(LINKER:--gc-sections)
    # binutils 2.38 and glibc 2.36 on.
    include(CheckLinkerFlag)
    check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VELTRANE_LINKER_PACKS_RELOCATIONS)
    if(VELTRANE_LINKER_PACKS_RELOCATIONS)
        add_link_options(LINKER:-z,pack-relative-relocs)
    endif()
endif()
