# The layers' libraries must not depend on each other in a cycle: a library
# that links one above it (directly or through others) stops configure, with
# the cycle named. CMake itself would link such a cycle of static libraries
# by repeating them, and the layering would be lost without a word.
#
#   rodazir_check_layers()
#
# is called once, after every folder has been added.

# The library targets defined in dir and the folders below it, into out.
function(rodazir_libraries dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "_LIBRARY$")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    rodazir_libraries(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The project libraries that library t links, into out.
function(rodazir_library_links t out)
  set(links)
  get_target_property(type ${t} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${t} LINK_LIBRARIES)
    if(own)
      list(APPEND links ${own})
    endif()
  endif()
  get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  set(result)
  # A static library's private links stand in LINK_LIBRARIES as they are (and
  # again in its interface as $<LINK_ONLY:...>, which is not a name here).
  foreach(l ${links})
    if(l IN_LIST rodazir_all_libraries AND NOT l IN_LIST result)
      list(APPEND result ${l})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first walk from t; path is the chain of libraries that led to it.
function(rodazir_walk_layers t path)
  if(t IN_LIST path)
    list(APPEND path ${t})
    list(JOIN path " -> " chain)
    message(FATAL_ERROR "libraries link each other in a cycle: ${chain}")
  endif()
  get_property(done GLOBAL PROPERTY rodazir_layers_done)
  if(t IN_LIST done)
    return()
  endif()
  list(APPEND path ${t})
  rodazir_library_links(${t} links)
  foreach(l ${links})
    rodazir_walk_layers(${l} "${path}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY rodazir_layers_done ${t})
endfunction()

function(rodazir_check_layers)
  rodazir_libraries(${CMAKE_SOURCE_DIR} rodazir_all_libraries)
  set_property(GLOBAL PROPERTY rodazir_layers_done "")
  foreach(t ${rodazir_all_libraries})
    rodazir_walk_layers(${t} "")
  endforeach()
endfunction()
