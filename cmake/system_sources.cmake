# The per-system seam: a source named name_linux.cpp holds what only Linux
# has, name_windows.cpp what only Windows has; every other source is for
# every system. hero_system_sources(target name...) adds the file of each
# name for the system being built for.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(HERO_SYSTEM linux)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(HERO_SYSTEM windows)
else()
  message(FATAL_ERROR "The platform has no realisation for ${CMAKE_SYSTEM_NAME} yet")
endif()

function(hero_system_sources target)
  foreach(name IN LISTS ARGN)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${name}_${HERO_SYSTEM}.cpp)
  endforeach()
endfunction()
