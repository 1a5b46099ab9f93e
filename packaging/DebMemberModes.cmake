# Run by cpack once it has made the package (CPACK_POST_BUILD_SCRIPTS): the
# three members of the .deb's outer ar archive get the mode dpkg-deb gives
# them, 0644. cpack writes the modes its scratch files had, which follow the
# umask of the one who packages, so the same sources would give packages that
# differ in those bytes alone. Each ar member header is 60 bytes: name (16),
# date (12), owner (6), group (6), mode (8, octal), size (10), "`\n"; the
# member's data follow, padded to an even length.

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    set(mode_field ${deb}.mode)
    file(WRITE ${mode_field} "100644  ")
    file(SIZE ${deb} deb_size)
    file(READ ${deb} magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${deb} is not an ar archive")
    endif()
    set(header 8)
    while(header LESS deb_size)
        math(EXPR mode_at "${header} + 40")
        math(EXPR size_at "${header} + 48")
        file(READ ${deb} member_size OFFSET ${size_at} LIMIT 10)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${deb}: no ar member header at byte ${header}")
        endif()
        execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
                        INPUT_FILE ${mode_field} COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
    file(REMOVE ${mode_field})
endforeach()
