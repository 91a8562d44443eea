# Installs the guide, the reference and the README as the installed engine
# reads: the commands as installed (karvel, karvel-push instead of
# build/karvel) and the example games where they are installed. Run at
# install time, so the paths follow --prefix and DESTDIR (make deb).
# Takes KARVEL_SOURCE_DIR, KARVEL_DOCDIR and KARVEL_EXAMPLESDIR (relative to
# the prefix) from the install code before it.
set(examples "${CMAKE_INSTALL_PREFIX}/${KARVEL_EXAMPLESDIR}")
set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KARVEL_DOCDIR}")

function(install_page source relative)
  file(READ "${source}" text)
  string(REPLACE "build/push/karvel-push" "karvel-push" text "${text}")
  string(REPLACE "build/karvel" "karvel" text "${text}")
  # The README's links into docs/ point beside it once installed.
  string(REPLACE "[docs/" "[" text "${text}")
  string(REPLACE "](docs/" "](" text "${text}")
  # The guide shows the demo game of data/, installed as an example.
  if(relative STREQUAL "guide.md")
    string(REPLACE "`data/`" "`${examples}/demo/`" text "${text}")
  endif()
  string(REGEX REPLACE "(^|[^/A-Za-z_.-])examples/" "\\1${examples}/" text "${text}")
  message(STATUS "Installing: ${destination}/${relative}")
  file(WRITE "${destination}/${relative}" "${text}")
endfunction()

file(GLOB_RECURSE pages RELATIVE "${KARVEL_SOURCE_DIR}/docs" "${KARVEL_SOURCE_DIR}/docs/*.md")
foreach(page IN LISTS pages)
  install_page("${KARVEL_SOURCE_DIR}/docs/${page}" "${page}")
endforeach()
install_page("${KARVEL_SOURCE_DIR}/README.md" "README.md")
