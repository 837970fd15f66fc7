# Run at install time: the menu entries with the launcher's path below the
# prefix the installation goes to, which `cmake --install --prefix` may
# choose after configuring. Needs HERO_ENTRIES_SOURCE, HERO_ENTRIES (names),
# HERO_MENU_ENTRY_DEST and HERO_APPLICATIONS_DEST (below the prefix).
set(HERO_MENU_ENTRY "${CMAKE_INSTALL_PREFIX}/${HERO_MENU_ENTRY_DEST}/menu-entry")
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${HERO_APPLICATIONS_DEST}")
file(MAKE_DIRECTORY "${dir}")
foreach(entry ${HERO_ENTRIES})
  message(STATUS "Installing: ${dir}/${entry}.desktop")
  configure_file("${HERO_ENTRIES_SOURCE}/${entry}.desktop.in" "${dir}/${entry}.desktop" @ONLY)
endforeach()
