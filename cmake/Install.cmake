# Installation under a prefix (cmake --install build [--prefix P]) and the Debian package
# (cpack -G DEB): the programs, man pages, desktop entry, icons, AppStream metadata and the
# package's documentation. Every version text comes from project(VERSION).
include(GNUInstallDirs)

set(LINTORA_PACKAGE_MAINTAINER "koravex <${LINTORA_SUPPORT_MAIL}>" CACHE STRING "Maintainer of the Debian package")
set(LINTORA_PKG_SRC ${PROJECT_SOURCE_DIR}/packaging)
set(LINTORA_PKG_GEN ${PROJECT_BINARY_DIR}/packaging)
set(LINTORA_APP_ID com.koravex.lintora)
set(LINTORA_ICON_SIZES 16 24 32 48 64 128 256 512)
# Dates follow SOURCE_DATE_EPOCH when it is set, so a package can be rebuilt identically.
string(TIMESTAMP LINTORA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP LINTORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The programs that exist in this build (the window program only with the shell).
set(LINTORA_INSTALLED_PROGRAMS "")
foreach(program lintora lintora-cmd lintora-check)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND LINTORA_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()
# For the tests of the installed tree.
string(REPLACE ";" "\n" LINTORA_PROGRAM_LINES "${LINTORA_INSTALLED_PROGRAMS}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/installed-programs.txt "${LINTORA_PROGRAM_LINES}\n")
# The web process's extension of the window program, where the program looks for it.
set(LINTORA_INSTALLED_LIBRARIES "")
if(TARGET lintora-web-extension)
  install(TARGETS lintora-web-extension LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lintora/web-extensions)
  list(APPEND LINTORA_INSTALLED_LIBRARIES ${CMAKE_INSTALL_LIBDIR}/lintora/web-extensions/liblintora-web-extension.so)
endif()
string(REPLACE ";" "\n" LINTORA_LIBRARY_LINES "${LINTORA_INSTALLED_LIBRARIES}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/installed-libraries.txt "${LINTORA_LIBRARY_LINES}\n")
set(LINTORA_METAINFO_BINARIES "")
foreach(program ${LINTORA_INSTALLED_PROGRAMS})
  string(APPEND LINTORA_METAINFO_BINARIES "    <binary>${program}</binary>\n")
endforeach()

find_program(LINTORA_GZIP gzip REQUIRED)
find_program(LINTORA_RSVG_CONVERT rsvg-convert)
if(NOT LINTORA_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the program's icon; install the Debian package librsvg2-bin (scripts/setup.sh does)")
endif()

set(LINTORA_PKG_OUTPUTS "")

# Man pages: troff with the version filled in, compressed as Debian wants them.
set(LINTORA_MAN_PAGES ${LINTORA_PKG_SRC}/lintora.1.in ${LINTORA_PKG_SRC}/lintora-cmd.1.in)
if(EXISTS ${LINTORA_PKG_SRC}/lintora-check.1.in)
  list(APPEND LINTORA_MAN_PAGES ${LINTORA_PKG_SRC}/lintora-check.1.in)
endif()
foreach(page ${LINTORA_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${page} ${LINTORA_PKG_GEN}/man/${name} @ONLY)
  add_custom_command(
    OUTPUT ${LINTORA_PKG_GEN}/man/${name}.gz
    COMMAND ${LINTORA_GZIP} -9nf -k ${LINTORA_PKG_GEN}/man/${name}
    DEPENDS ${LINTORA_PKG_GEN}/man/${name}
    VERBATIM)
  list(APPEND LINTORA_PKG_OUTPUTS ${LINTORA_PKG_GEN}/man/${name}.gz)
  install(FILES ${LINTORA_PKG_GEN}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The icon: the drawn SVG, and PNGs rendered from it at every size the hicolor theme lists.
set(LINTORA_ICON_SVG ${LINTORA_PKG_SRC}/${LINTORA_APP_ID}.svg)
install(FILES ${LINTORA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${LINTORA_ICON_SIZES})
  set(png ${LINTORA_PKG_GEN}/icons/${size}x${size}/${LINTORA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LINTORA_PKG_GEN}/icons/${size}x${size}
    COMMAND ${LINTORA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${LINTORA_ICON_SVG}
    DEPENDS ${LINTORA_ICON_SVG}
    VERBATIM)
  list(APPEND LINTORA_PKG_OUTPUTS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Desktop entry and AppStream metadata.
install(FILES ${LINTORA_PKG_SRC}/${LINTORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${LINTORA_PKG_SRC}/${LINTORA_APP_ID}.metainfo.xml.in ${LINTORA_PKG_GEN}/${LINTORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${LINTORA_PKG_GEN}/${LINTORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The package's documentation: the copyright file and a compressed changelog.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LINTORA_PACKAGE_MAINTAINER}")
configure_file(${LINTORA_PKG_SRC}/changelog.in ${LINTORA_PKG_GEN}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${LINTORA_PKG_GEN}/doc/changelog.gz
  COMMAND ${LINTORA_GZIP} -9nf -k ${LINTORA_PKG_GEN}/doc/changelog
  DEPENDS ${LINTORA_PKG_GEN}/doc/changelog
  VERBATIM)
list(APPEND LINTORA_PKG_OUTPUTS ${LINTORA_PKG_GEN}/doc/changelog.gz)
install(FILES ${LINTORA_PKG_SRC}/copyright ${LINTORA_PKG_GEN}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lintora)

add_custom_target(lintora_packaging ALL DEPENDS ${LINTORA_PKG_OUTPUTS})

# The Debian package: lintora_<version>_amd64.deb, dependencies from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lintora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR koravex)
set(CPACK_PACKAGE_CONTACT "${LINTORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "proofread speech-recognition subtitles against their script")
set(CPACK_PACKAGE_DESCRIPTION
    "Lintora (砚川·校对字幕) compares every line of a subtitle file (SRT, ASS, SSA,\nWebVTT or plain text) with the script that was read aloud, character by\ncharacter, and proposes the script's wording as the corrected line. The user\nreviews every proposal and exports the corrected subtitles in their own\nformat, with numbering and timing unchanged, and CSV, Word or HTML reports.\nAll files are processed locally.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LINTORA_SITE_BASE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time when the program first goes online, so dpkg-shlibdeps cannot see it.
# The player hands files to GStreamer inside WebKit: the good plugins carry the MP4/MKV demuxers,
# WAV/MP3/FLAC/VP9 and pitch-kept speed, libav the H.264/AAC decoders; the bad ones add formats.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-bad")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
