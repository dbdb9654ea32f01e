# How the library's own code is optimised. KX_LIBRARY_OPTIMIZATION:
#   size   (the default, what ships) -Os, with link-time optimisation of the
#          whole DLL in one partition; the files the list queries spend their
#          time in stay at -O2.
#   speed  -O3 throughout, no link-time optimisation.
# CI builds and tests both, so a fault that one level happens to hide (a
# reference outliving its temporary, say) shows at the other. Only the
# library's layers and its link follow the choice; the stand-ins, the tool
# and the tests are built as ever.
set(KX_LIBRARY_OPTIMIZATION size CACHE STRING "The library's optimisation: size or speed")
set_property(CACHE KX_LIBRARY_OPTIMIZATION PROPERTY STRINGS size speed)
if(NOT KX_LIBRARY_OPTIMIZATION MATCHES "^(size|speed)$")
  message(FATAL_ERROR "KX_LIBRARY_OPTIMIZATION is size or speed, not '${KX_LIBRARY_OPTIMIZATION}'")
endif()

# Plain -Os -flto meets an internal compiler error of GCC 12 in RegKey.cpp;
# one partition avoids it. Fat objects keep the layers' archives usable by
# the test programs, which link them without link-time optimisation.
set(kx_lto_options -flto -flto-partition=one -ffat-lto-objects)

# kx_optimize_library_layer(TARGET [HOT source...]): a layer's objects.
# Programs that link a layer's archive take the objects' plain code: the
# linker plugin, left on, would take their intermediate code too and find
# every inline function defined twice.
function(kx_optimize_library_layer target)
  cmake_parse_arguments(L "" "" "HOT" ${ARGN})
  if(KX_LIBRARY_OPTIMIZATION STREQUAL "size")
    target_compile_options(${target} PRIVATE -Os ${kx_lto_options})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} INTERFACE -fno-use-linker-plugin)
    endif()
    set_source_files_properties(${L_HOT} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -O2)
  endif()
endfunction()

# kx_optimize_library_link(TARGET): the DLL's link, which optimises its
# objects as one program. Each function keeps the level it was compiled at.
function(kx_optimize_library_link target)
  if(KX_LIBRARY_OPTIMIZATION STREQUAL "size")
    target_link_options(${target} PRIVATE -Os ${kx_lto_options})
  endif()
endfunction()
