# Every subsystem is a static library. Classes and engine functions register
# themselves from static objects, which a plain static link would drop, so
# every binary that runs the engine takes all their objects.
set(KARVEL_LIBRARIES "" CACHE INTERNAL "")

function(karvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set(KARVEL_LIBRARIES ${KARVEL_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

function(karvel_link_engine target)
  set(archives "")
  foreach(library IN LISTS KARVEL_LIBRARIES)
    list(APPEND archives "$<TARGET_FILE:${library}>")
  endforeach()
  # The whole-archive block comes first; the normal entries after it only
  # bring the include paths and outside libraries.
  target_link_libraries(${target} PRIVATE
    "-Wl,--whole-archive" ${archives} "-Wl,--no-whole-archive" ${KARVEL_LIBRARIES})
endfunction()
