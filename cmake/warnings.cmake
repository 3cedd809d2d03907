# One warning set for all of our own targets' C++; third-party code does not get it, nor the C that
# the Wayland scanner generates. Warnings are errors
# only with QVX_WERROR, which every preset sets: a build with other compilers or flags than ours
# (a packager's Release build, a newer GCC) still builds, and shows what it warns about.
function(qvx_warnings target)
  set(cxx "$<COMPILE_LANGUAGE:CXX>")
  target_compile_options(${target} PRIVATE
    "$<${cxx}:-Wall;-Wextra;-Wpedantic;-Wconversion;-Wsign-conversion;-Wshadow>"
    "$<${cxx}:-Wnon-virtual-dtor;-Wold-style-cast;-Wcast-align>"
    "$<${cxx}:-Wdouble-promotion;-Wformat=2;-Wimplicit-fallthrough;-Wswitch>")
  if(QVX_WERROR)
    target_compile_options(${target} PRIVATE "$<${cxx}:-Werror>")
  endif()
endfunction()
