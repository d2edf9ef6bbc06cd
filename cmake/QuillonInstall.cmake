# What `cmake --install` puts where, and the Debian package CPack makes of it (scripts/package).
#
#   bin/Quillon, bin/quillon-cli                    the programs (no `portable` marker: installed mode)
#   lib/quillon/engines/*.so                        the engine modules (quillon_add_engine installs each)
#   lib/quillon/libbass.so, lib/quillon/Sound.dat   the audio library and the sound effects
#   lib/quillon/libquillon_swarm.so                 the swarm module (libtorrent), loaded on first use
#   share/applications/quillon.desktop              desktop entry: torrent files and magnet links
#   share/icons/hicolor/{scalable,NxN}/apps/        the program's icon, SVG and PNG sizes
#   share/metainfo/app.quillon.Quillon.metainfo.xml AppStream
#   share/man/man1/Quillon.1.gz, quillon-cli.1.gz   manual pages
#   share/doc/quillon/copyright, changelog.gz       what Debian asks of every package
#
# The programs find every file through TluProgramPaths relative to their own folder, so the install
# carries no RUNPATH and nothing of the build folder.

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS quillon-cli RUNTIME DESTINATION bin)
install(TARGETS quillon_bass LIBRARY DESTINATION ${QUILLON_INSTALL_LIBDIR})
install(TARGETS quillon_swarm_module LIBRARY DESTINATION ${QUILLON_INSTALL_LIBDIR})
install(FILES ${QUILLON_BIN_DIR}/data/Sound.dat DESTINATION ${QUILLON_INSTALL_LIBDIR})
get_property(engine_modules GLOBAL PROPERTY QUILLON_ENGINE_MODULES)
if(engine_modules)
  install(TARGETS ${engine_modules} LIBRARY DESTINATION ${QUILLON_INSTALL_LIBDIR}/engines)
endif()

# Manual pages and the changelog compressed the way Debian wants them: best compression, no name or time
# stamp in the header, so that two builds give the same bytes.
set(gzipped)
foreach(source Quillon.1 quillon-cli.1 changelog)
  set(output ${packaging_out}/${source}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${packaging_dir}/${source} ${output}
    DEPENDS ${packaging_dir}/${source}
    VERBATIM)
  list(APPEND gzipped ${output})
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${gzipped})
install(FILES ${packaging_out}/quillon-cli.1.gz DESTINATION share/man/man1)
install(FILES ${packaging_dir}/copyright DESTINATION share/doc/quillon)
install(FILES ${packaging_out}/changelog.gz DESTINATION share/doc/quillon)

if(QUILLON_GUI)
  install(TARGETS Quillon RUNTIME DESTINATION bin)
  install(FILES ${packaging_out}/Quillon.1.gz DESTINATION share/man/man1)
  install(FILES ${packaging_dir}/quillon.desktop DESTINATION share/applications)
  install(FILES ${packaging_dir}/app.quillon.Quillon.metainfo.xml DESTINATION share/metainfo)
  install(DIRECTORY ${QUILLON_BIN_DIR}/data/icons/hicolor DESTINATION share/icons)
endif()

# The Debian package: `cpack -G DEB` in the build folder (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "Quillon developers")
set(CPACK_PACKAGE_CONTACT "Quillon developers <team@quillon.app>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "find BitTorrent magnet links
Quillon searches torrent search sites through plug-in engine modules and lists
the hits (name, magnet link, date, size, popularity) grouped per result page.
From a hit it copies the name or magnet link, downloads the .torrent file from
a public cache service or from the swarm's peers, and shows its files.
.
quillon-cli offers the same engines and torrent commands without a window.")
# Libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so no library
# names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_dir}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
