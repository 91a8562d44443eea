# What cmake --install puts in place, and make deb packs (CPack): the two
# programs, the docs under share/doc/karvel and the example games (the demo
# of data/ among them) under share/karvel/examples.
include(GNUInstallDirs)
# Installing and packaging copy what the build made and never build: a test
# that packs must not relink the programs other tests are running.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(KARVEL_EXAMPLES_DESTINATION ${CMAKE_INSTALL_DATADIR}/karvel/examples)
install(TARGETS karvel karvel-push RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} PATTERN "*.md" EXCLUDE)
install(CODE "set(KARVEL_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(KARVEL_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
set(KARVEL_EXAMPLESDIR \"${KARVEL_EXAMPLES_DESTINATION}\")")
install(SCRIPT cmake/InstallDocs.cmake)
install(DIRECTORY examples/ DESTINATION ${KARVEL_EXAMPLES_DESTINATION})
install(DIRECTORY data/ DESTINATION ${KARVEL_EXAMPLES_DESTINATION}/demo)

# karvel_<version>_<arch>.deb. dpkg-shlibdeps reads the programs' libraries
# and declares the packages that hold them; a GL driver is what every
# desktop has, so Mesa's is recommended rather than required.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvel)
set(CPACK_PACKAGE_VENDOR "karvel")
set(CPACK_PACKAGE_CONTACT "karvel maintainers <maintainers@karvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game engine for games written in Lua 5.1")
set(CPACK_PACKAGE_DESCRIPTION
  "One program, karvel, runs any karvel game: a directory (or an archive) of Lua
scripts, PNG images, bitmap fonts, WAV/Ogg sounds and OBJ models, drawn with
OpenGL, played through OpenAL, with Box2D physics. karvel-push sends edited
files into a running game. The guide, the reference and example games are
installed under /usr/share.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# The docs name the installed paths, so the package is installed with the
# prefix it will have, staged through DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
