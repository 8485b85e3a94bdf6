# Include paths that keep each layer to its public headers.
#
# Sources include headers by their path from the top of the tree
# ("recmgr/recmgr.h"), but no target sees the whole tree: each target sees a
# folder of links to exactly the headers it may use, built here under
# ${CMAKE_BINARY_DIR}/include/<target>/.
#
#   rodazir_headers(TARGET FOLDER [PUBLIC h...])
#
# links the listed headers of FOLDER (named by its path from the top of the
# tree, e.g. recmgr/legacy) into public/ and every header of the
# folder into own/. A library gets public/ as its PUBLIC include directory, so
# what links it sees those headers only, and own/ as a PRIVATE one for its own
# sources; an executable gets own/. For a library, TARGET_internals is an
# interface target with own/ as well, for the tests of its internals. A
# listed header that does not exist stops configure.
function(rodazir_headers target folder)
  cmake_parse_arguments(arg "" "" "PUBLIC" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(src ${CMAKE_SOURCE_DIR}/${folder})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/public/${folder} ${root}/own/${folder})
  foreach(header ${arg_PUBLIC})
    if(NOT EXISTS ${src}/${header})
      message(FATAL_ERROR "${folder}/${header}: public header of ${target} is missing")
    endif()
    file(CREATE_LINK ${src}/${header} ${root}/public/${folder}/${header} SYMBOLIC)
  endforeach()
  file(GLOB own RELATIVE ${src} CONFIGURE_DEPENDS ${src}/*.h)
  foreach(header ${own})
    file(CREATE_LINK ${src}/${header} ${root}/own/${folder}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root}/own)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root}/public)
  else()
    target_include_directories(${target} PUBLIC ${root}/public PRIVATE ${root}/own)
    add_library(${target}_internals INTERFACE)
    target_include_directories(${target}_internals INTERFACE ${root}/own)
    target_link_libraries(${target}_internals INTERFACE ${target})
  endif()
endfunction()
