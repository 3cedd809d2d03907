# The server's folders are layers, each a library that may use only the layers beneath it. The rule is
# kept by the compiler, not by review: a layer's sources and headers are reached only through an include
# root of its own (build/layers/TARGET/) that holds a link to its own folder and nothing else, and a
# layer sees another's headers only by linking it. So a header of a layer above, or of one it does not
# use, is simply not found: board/ including "engine/pen_worker.h" fails to compile.
#
#   qvx_layer(TARGET FOLDER folder [PORT_FILES] [SOURCES file...] [USES target...] [LIBRARIES lib...])
#
# FOLDER is relative to server/. PORT_FILES links the folder's own files one by one instead of the
# whole folder, so that its subfolders (platform/linux, platform/win32) stay out of reach. A layer
# without sources is an interface library.
set(QVX_SERVER_DIR "${PROJECT_SOURCE_DIR}/server")

function(qvx_layer_link original link)
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(IS_SYMLINK "${link}")
    file(REMOVE "${link}")
  endif()
  file(CREATE_LINK "${original}" "${link}" SYMBOLIC)
endfunction()

function(qvx_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 layer "PORT_FILES" "FOLDER" "SOURCES;USES;LIBRARIES")
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  set(folder "${QVX_SERVER_DIR}/${layer_FOLDER}")
  if(layer_PORT_FILES)
    file(GLOB files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${folder}/*.h" "${folder}/*.cpp")
    foreach(file IN LISTS files)
      get_filename_component(name "${file}" NAME)
      qvx_layer_link("${file}" "${root}/${layer_FOLDER}/${name}")
    endforeach()
  else()
    qvx_layer_link("${folder}" "${root}/${layer_FOLDER}")
  endif()

  if(layer_SOURCES)
    list(TRANSFORM layer_SOURCES PREPEND "${folder}/")
    add_library(${target} STATIC ${layer_SOURCES})
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PUBLIC ${layer_USES} ${layer_LIBRARIES})
    qvx_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${root}")
    target_link_libraries(${target} INTERFACE ${layer_USES} ${layer_LIBRARIES})
  endif()
endfunction()
