# The hardening Debian gives every package it builds (dpkg-buildflags with
# hardening=+all), for every target of the project, the framework's modules
# included: they are compiled into veltrane_core, so these reach them too.
# Included before any target is defined.

option(VELTRANE_HARDENING "Compile and link with the hardening flags of a Debian package" ON)

if(VELTRANE_HARDENING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # MinGW's compiler fails inside (seh_emit_stackalloc) on the framework with
    # stack-clash protection; Windows programs probe every page of a large stack
    # frame anyway (___chkstk_ms), which is what the flag adds elsewhere.
    set(stack_clash_protection -fstack-clash-protection)
    if(WIN32)
        set(stack_clash_protection "")
    endif()
    add_compile_options(
        -fstack-protector-strong
        ${stack_clash_protection}
        -fcf-protection
        -Wformat
        -Werror=format-security)
    # Fortification needs the optimiser, and AddressSanitizer replaces the very
    # functions it checks: left out of unoptimised and sanitizer builds.
    if(NOT VELTRANE_SANITIZE)
        add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    endif()
    if(WIN32)
        # MinGW's checked functions and stack guard live in libssp, linked
        # statically with the rest. PE files have no RELRO; address-space
        # randomisation (64-bit too) and no-execute data are asked for by name.
        add_link_options(-fstack-protector-strong LINKER:--dynamicbase LINKER:--nxcompat
                         LINKER:--high-entropy-va)
    else()
        # Full RELRO: relocations done at start, then read-only.
        add_link_options(LINKER:-z,relro LINKER:-z,now)
        # The linker keeps the control-flow protection mark only when every input
        # has it, and Debian 12's C start files (Scrt1.o, crti.o, crtn.o) have
        # none, though all code compiled here carries it. Marked by hand: their
        # code is plain call and return, which a shadow stack checks as it is.
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
            add_link_options(LINKER:-z,ibt LINKER:-z,shstk)
        endif()
    endif()
endif()
