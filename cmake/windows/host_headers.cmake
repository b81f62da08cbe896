# Header-only libraries for the Windows build, from the host's /usr/include: each folder linked
# alone into one of the build's own, so that the host's C library headers stay out of the cross
# compiler's search path.
function(zantrel_host_headers folder)
  set(headers ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${headers})
  if(NOT EXISTS ${headers}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${headers}/${folder} SYMBOLIC)
  endif()
  set(ZANTREL_HOST_HEADERS ${headers} PARENT_SCOPE)
endfunction()
