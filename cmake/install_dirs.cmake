# Where `cmake --install` puts things. On Linux by GNUInstallDirs: the server and portwright in a
# program folder of their own, with what they find beside them (language files, the example rule),
# and links to them in the programs folder. On Windows the folder the programs expect: QVX_Server.exe
# with its language files, Setting\, and Portwright.exe with its driver package in Driver\.
if(NOT WIN32 AND NOT DEFINED CACHE{CMAKE_INSTALL_DOCDIR})
  set(CMAKE_INSTALL_DOCDIR "share/doc/qvx-server" CACHE PATH "Documentation (DATAROOTDIR/doc/qvx-server)")
endif()
include(GNUInstallDirs)

if(WIN32)
  set(QVX_INSTALL_PROGRAMDIR ".")
  set(QVX_INSTALL_DRIVERDIR "Driver")
  set(QVX_INSTALL_TOOLSDIR "Tools")
  set(QVX_INSTALL_DOCDIR ".")
else()
  set(QVX_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/qvx" CACHE PATH
      "The server's and portwright's own folder: their language files and the example rule")
  set(QVX_INSTALL_DRIVERDIR "${QVX_INSTALL_PROGRAMDIR}")
  set(QVX_INSTALL_TOOLSDIR "${CMAKE_INSTALL_BINDIR}")
  set(QVX_INSTALL_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
  set(QVX_INSTALL_UDEVRULESDIR "lib/udev/rules.d" CACHE PATH "udev's rules folder, below the prefix")
endif()
# The server's Setting command starts the settings program from here.
set(QVX_INSTALL_SETTINGDIR "${QVX_INSTALL_PROGRAMDIR}/Setting")

# A link in the programs folder to a program that must run from its own folder (it finds its files
# beside /proc/self/exe, which names the link's target). An optional second argument is the
# program's path below the program folder, when it is not the name itself.
function(qvx_install_program_link name)
  set(relative "${name}")
  if(ARGC GREATER 1)
    set(relative "${ARGV1}")
  endif()
  file(RELATIVE_PATH target "/${CMAKE_INSTALL_BINDIR}" "/${QVX_INSTALL_PROGRAMDIR}/${relative}")
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)")
endfunction()
