# The packages: on Linux the Debian package qvx-server_VERSION_ARCH.deb, its run-time dependencies
# found by dpkg-shlibdeps; on Windows a ZIP of the installed folder (QVX_Setup.exe is made apart).
if(QVX_FUZZ OR NOT QVX_SANITIZE STREQUAL "")
  return()
endif()

set(QVX_PACKAGE_MAINTAINER "QVX whiteboard developers <qvx-whiteboard@example.org>" CACHE STRING
    "The Debian package's maintainer")

set(CPACK_PACKAGE_NAME "qvx-server")
set(CPACK_PACKAGE_VENDOR "QVX whiteboard developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "server for the QVX USB interactive whiteboard")
set(CPACK_PACKAGE_DESCRIPTION "The PC software of the QVX USB interactive whiteboard: it reads the\n\
board's pen reports, maps them to the screen after a four-point\n\
calibration and turns them into mouse and keyboard input, from an icon\n\
in the system tray. Also: portwright, which installs the board's udev\n\
rule, the probe, the board simulator and the replay.")
set(CPACK_PACKAGE_CONTACT "${QVX_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

if(WIN32)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "qvx-server-${PROJECT_VERSION}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QVX_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # udev applies the rule; without it the board's node keeps root-only access. A CJK font shows the
  # built-in texts' Chinese items ("默认") rather than empty boxes; any one will do, this one is small.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, fonts-wqy-microhei | fonts-noto-cjk")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      "${PROJECT_SOURCE_DIR}/packaging/linux/postinst;${PROJECT_SOURCE_DIR}/packaging/linux/postrm")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  # Debian's documentation: the copyright file and a compressed changelog.
  set(debian_doc ${PROJECT_BINARY_DIR}/debian-doc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog ${debian_doc}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${debian_doc}/changelog RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${debian_doc}/changelog")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${debian_doc}/changelog.gz
          DESTINATION ${QVX_INSTALL_DOCDIR})
endif()

include(CPack)
