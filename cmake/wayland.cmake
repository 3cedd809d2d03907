# The Wayland client library and the scanner that turns a protocol's XML into its C binding. Both
# are optional: without them the Linux program has no Wayland-only parts (QVX_HAVE_WAYLAND unset).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
  pkg_check_modules(XKBCOMMON QUIET IMPORTED_TARGET xkbcommon)
  pkg_get_variable(QVX_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()
find_program(QVX_WAYLAND_SCANNER wayland-scanner)
if(WAYLAND_CLIENT_FOUND AND XKBCOMMON_FOUND AND QVX_WAYLAND_SCANNER)
  set(QVX_HAVE_WAYLAND ON)
else()
  set(QVX_HAVE_WAYLAND OFF)
endif()

# Adds to TARGET the client binding of the protocol in XML: NAME-client.h (in the build folder,
# on TARGET's include path) and its interface tables.
function(qvx_wayland_client_protocol TARGET XML)
  get_filename_component(name "${XML}" NAME_WE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/wayland")
  add_custom_command(
    OUTPUT "${out}/${name}-client.h" "${out}/${name}-protocol.c"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out}"
    COMMAND ${QVX_WAYLAND_SCANNER} client-header "${XML}" "${out}/${name}-client.h"
    COMMAND ${QVX_WAYLAND_SCANNER} private-code "${XML}" "${out}/${name}-protocol.c"
    DEPENDS "${XML}"
    VERBATIM)
  target_sources(${TARGET} PRIVATE "${out}/${name}-client.h" "${out}/${name}-protocol.c")
  # C headers in C++ files, not ours to warn about: taken as a system header is.
  target_include_directories(${TARGET} SYSTEM PUBLIC "${out}")
endfunction()
