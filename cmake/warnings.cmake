# One warning set for all of our own targets; third-party code does not get it.
function(qvx_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wswitch)
  if(QVX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
