# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix, and the Debian package made from it with CPack
# (`cmake --build build --target package`). Installed, the program keeps the user's data in
# $XDG_DATA_HOME/tavrin and loads its engine from the library folder (src/app/installlayout.h).

install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavrin-gnutella LIBRARY DESTINATION ${TAVRIN_ENGINE_INSTALL_DIR})

install(FILES resources/desktop/tavrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/desktop/tavrin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/desktop/tavrin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS TAVRIN_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/tavrin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# Help opens the README when no product web site is configured; the pages it links to lie in
# docs/ beside it, as in the sources.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrin)
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrin FILES_MATCHING PATTERN "*.md")

# Who answers for the package; a distributor sets its own.
set(TAVRIN_MAINTAINER "Tavrin maintainers <maintainers@users.noreply.c-seed-db0cd7e5.example>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")

# The copyright file, the changelog and the manual page, as Debian keeps them: the last two
# compressed with gzip at its best and without a time stamp, so the package builds the same twice.
set(tavrin_packaging ${CMAKE_BINARY_DIR}/packaging)
configure_file(resources/debian/changelog.in ${tavrin_packaging}/changelog @ONLY)
configure_file(resources/man/tavrin.1 ${tavrin_packaging}/tavrin.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(name IN ITEMS changelog tavrin.1)
  add_custom_command(OUTPUT ${tavrin_packaging}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${tavrin_packaging}/${name}
    DEPENDS ${tavrin_packaging}/${name} VERBATIM)
endforeach()
add_custom_target(tavrin-packaging ALL DEPENDS ${tavrin_packaging}/changelog.gz ${tavrin_packaging}/tavrin.1.gz)
install(FILES resources/debian/copyright ${tavrin_packaging}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrin)
install(FILES ${tavrin_packaging}/tavrin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "Tavrin")
set(CPACK_PACKAGE_CONTACT "${TAVRIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Music client for the Gnutella network")
# Debian wants the extended description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Tavrin searches the Gnutella network for music by keywords, by artist, or by"
       "artist and song title, downloads the chosen results into the music folder,"
       "keeps a library of the MP3 files there and plays them in its own player.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session")
set(CPACK_STRIP_FILES ON)
include(CPack)
