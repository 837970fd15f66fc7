# Run at install time, after the demo's files are in place: its programs
# stripped as Debian strips them (a later dh_strip finds nothing more to
# take), then its data files sized from the programs as installed, so that
# the ten files make INSTALL's 100 % exactly. Needs HERO_STRIP,
# HERO_MAKE_DEMO and HERO_DEMO_DEST (below the prefix, or absolute), and
# HERO_DEMO_MUST_FIT (off for a sanitizer build's large programs).
if(IS_ABSOLUTE "${HERO_DEMO_DEST}")
  set(dir "$ENV{DESTDIR}${HERO_DEMO_DEST}")
else()
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${HERO_DEMO_DEST}")
endif()
execute_process(
  COMMAND "${HERO_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
          "${dir}/INSTALL" "${dir}/HEROCFG.EXE" "${dir}/HH.EXE"
  RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "Cannot strip the demo's programs in ${dir}")
endif()
execute_process(
  COMMAND "${HERO_MAKE_DEMO}" "${dir}" "${dir}/HEROCFG.EXE" "${dir}/HH.EXE"
  RESULT_VARIABLE made ERROR_VARIABLE said)
if(NOT made EQUAL 0 OR (HERO_DEMO_MUST_FIT AND NOT said STREQUAL ""))
  message(FATAL_ERROR "The demo in ${dir} does not make 100 %: ${said}")
endif()
