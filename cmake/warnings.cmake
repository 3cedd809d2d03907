# One warning set for all of our own targets; third-party code does not get it. Warnings are errors
# only with QVX_WERROR, which every preset sets: a build with other compilers or flags than ours
# (a packager's Release build, a newer GCC) still builds, and shows what it warns about.
function(qvx_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wswitch)
  if(QVX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
