# kx_add_version_resource(TARGET DESCRIPTION): the version information Windows
# shows in the properties of a DLL or program of the project, the project's
# own version.
function(kx_add_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(KX_FILE_TYPE VFT_DLL)
    set(KX_FILE_NAME ${target}.dll)
  else()
    set(KX_FILE_TYPE VFT_APP)
    set(KX_FILE_NAME ${target}.exe)
  endif()
  set(KX_FILE_DESCRIPTION "${description}")
  set(KX_INTERNAL_NAME ${target})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${script} @ONLY)
  target_sources(${target} PRIVATE ${script})
endfunction()
