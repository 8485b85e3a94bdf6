# The machinery that holds a project to its table of layers (the table itself
# is cmake/layers.cmake):
#
#   rodazir_layer(NAME [PATHS path...] [TARGETS target...] [USES layer... | USES ALL])
#
# declares one layer, from the bottom up: a layer may use only layers declared
# before it, and only those it names in USES (ALL: every layer before it; such
# a layer may also link the <library>_internals targets). A target belongs to
# the layer that names it in TARGETS, or else to the layer whose PATHS hold
# the folder it is defined in (the longest path wins); <library>_internals
# belongs with its library. PATHS are relative to the top of the tree, and
# also place each source file in a layer, for the messages.
#
#   rodazir_check_layers([TREE dir])
#
# is called once, after every folder has been added. At configure it stops:
#   - on a cycle of libraries, naming it (CMake would link a cycle of static
#     libraries by repeating them, and the layering would be lost without a
#     word);
#   - on a library or program that has no layer;
#   - on a link from a target to a project library of a layer its own layer
#     may not use, naming the link and both layers.
# At build time the target rodazir_layer_check, which every program outside
# an ALL layer waits for, runs cmake/layercheck.sh: it stops the build on an
# #include with ".." in its path anywhere in the tree (TREE, by default the
# top of the source tree), and on a library whose objects call a function or
# use a variable defined in a library of a layer it may not use. It does
# nothing while what it reads is as it was when it last passed.

set(RODAZIR_LAYERING_DIR ${CMAKE_CURRENT_LIST_DIR})

function(rodazir_layer name)
  cmake_parse_arguments(arg "" "" "PATHS;TARGETS;USES" ${ARGN})
  get_property(layers GLOBAL PROPERTY rodazir_layers)
  if(name IN_LIST layers)
    message(FATAL_ERROR "layers: layer ${name} is declared twice (${CMAKE_CURRENT_LIST_FILE})")
  endif()
  set(uses)
  set(all OFF)
  foreach(u ${arg_USES})
    if(u STREQUAL "ALL")
      set(uses ${layers})
      set(all ON)
    elseif(NOT u IN_LIST layers)
      file(RELATIVE_PATH table ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "layers: layer ${name} may use ${u}, which is not declared before it in "
                          "${table}: layers are declared from the bottom up, and each may use only "
                          "layers declared before it")
    elseif(NOT u IN_LIST uses)
      list(APPEND uses ${u})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY rodazir_layers ${name})
  file(RELATIVE_PATH table ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  set_property(GLOBAL PROPERTY rodazir_layer_table ${table})
  set_property(GLOBAL PROPERTY rodazir_layer_uses_${name} "${uses}")
  set_property(GLOBAL PROPERTY rodazir_layer_all_${name} ${all})
  set_property(GLOBAL PROPERTY rodazir_layer_targets_${name} "${arg_TARGETS}")
  foreach(p ${arg_PATHS})
    get_property(owner GLOBAL PROPERTY rodazir_path_layer_${p})
    if(owner)
      message(FATAL_ERROR "layers: path ${p} is in two layers, ${owner} and ${name}")
    endif()
    set_property(GLOBAL PROPERTY rodazir_path_layer_${p} ${name})
    set_property(GLOBAL APPEND PROPERTY rodazir_layer_paths "${p}")
  endforeach()
endfunction()

# The library and executable targets defined in dir and the folders below it.
function(rodazir_layer_targets dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "_LIBRARY$" OR type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    rodazir_layer_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The layer whose PATHS hold path (relative to the tree), or "" when none does.
function(rodazir_path_layer path out)
  set(best "")
  set(bestlen -1)
  get_property(paths GLOBAL PROPERTY rodazir_layer_paths)
  foreach(p ${paths})
    string(LENGTH "${p}/" len)
    string(SUBSTRING "${path}/" 0 ${len} head)
    if(head STREQUAL "${p}/" AND len GREATER bestlen)
      get_property(best GLOBAL PROPERTY rodazir_path_layer_${p})
      set(bestlen ${len})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The layer of target t, or "" when it has none.
function(rodazir_target_layer t out)
  get_property(layers GLOBAL PROPERTY rodazir_layers)
  foreach(l ${layers})
    get_property(named GLOBAL PROPERTY rodazir_layer_targets_${l})
    if(t IN_LIST named)
      set(${out} ${l} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(t MATCHES "^(.+)_internals$")
    set(library ${CMAKE_MATCH_1})
    if(TARGET ${library})
      rodazir_target_layer(${library} layer)
      set(${out} "${layer}" PARENT_SCOPE)
      return()
    endif()
  endif()
  get_target_property(dir ${t} SOURCE_DIR)
  file(RELATIVE_PATH rel ${RODAZIR_LAYER_TREE} ${dir})
  rodazir_path_layer("${rel}" layer)
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# The project targets that target t links directly, into out.
function(rodazir_target_links t out)
  set(links)
  get_target_property(type ${t} TYPE)
  set(props LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(props INTERFACE_LINK_LIBRARIES)
  elseif(type STREQUAL "EXECUTABLE")
    set(props LINK_LIBRARIES)
  endif()
  foreach(prop ${props})
    get_target_property(named ${t} ${prop})
    if(named)
      list(APPEND links ${named})
    endif()
  endforeach()
  set(result)
  # A static library's private links stand in LINK_LIBRARIES as they are (and
  # again in its interface as $<LINK_ONLY:...>, which is not a name here).
  foreach(l ${links})
    if(l IN_LIST rodazir_all_targets AND NOT l IN_LIST result)
      list(APPEND result ${l})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first walk over the libraries from t; path is the chain that led to it.
function(rodazir_walk_cycles t path)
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
  rodazir_target_links(${t} links)
  foreach(l ${links})
    rodazir_walk_cycles(${l} "${path}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY rodazir_layers_done ${t})
endfunction()

# Stops configure when target t (of layer layer) links a library of a layer it
# may not use.
function(rodazir_check_links t layer)
  get_property(uses GLOBAL PROPERTY rodazir_layer_uses_${layer})
  get_property(all GLOBAL PROPERTY rodazir_layer_all_${layer})
  get_property(layers GLOBAL PROPERTY rodazir_layers)
  list(FIND layers ${layer} here)
  rodazir_target_links(${t} links)
  foreach(l ${links})
    rodazir_target_layer(${l} to)
    if(l MATCHES "_internals$" AND NOT all)
      message(FATAL_ERROR "layers: ${t} (layer ${layer}) links ${l}, the private headers of ${to}: "
                          "only a layer that uses ALL (the tests) may. Link the library itself.")
    endif()
    if(to STREQUAL layer OR to IN_LIST uses)
      continue()
    endif()
    list(FIND layers ${to} there)
    if(there GREATER here)
      set(why "a layer above it")
    else()
      set(why "a layer below it that ${layer} does not list in its USES")
    endif()
    list(JOIN uses ", " usable)
    if(usable STREQUAL "")
      set(usable "no other layer")
    endif()
    message(FATAL_ERROR
      "layers: ${t} (layer ${layer}) links ${l} (layer ${to}), ${why}; layer ${layer} may use only "
      "${usable} (${RODAZIR_LAYER_TABLE}). Remove the link, or move what ${t} needs from ${l} "
      "down into a layer ${layer} uses; if ${layer} should use ${to}, and ${to} lies below it, add "
      "${to} to the USES of ${layer} in ${RODAZIR_LAYER_TABLE} and to its row in docs/ARCHITECTURE.md.")
  endforeach()
endfunction()

function(rodazir_check_layers)
  cmake_parse_arguments(arg "" "TREE" "" ${ARGN})
  if(NOT arg_TREE)
    set(arg_TREE ${CMAKE_SOURCE_DIR})
  endif()
  set(RODAZIR_LAYER_TREE ${arg_TREE})
  get_property(RODAZIR_LAYER_TABLE GLOBAL PROPERTY rodazir_layer_table)
  if(NOT RODAZIR_LAYER_TABLE)
    set(RODAZIR_LAYER_TABLE "the table of layers")
  endif()
  rodazir_layer_targets(${CMAKE_SOURCE_DIR} rodazir_all_targets)
  get_property(layers GLOBAL PROPERTY rodazir_layers)

  # A target the table names must exist.
  foreach(l ${layers})
    get_property(named GLOBAL PROPERTY rodazir_layer_targets_${l})
    foreach(t ${named})
      if(NOT t IN_LIST rodazir_all_targets)
        message(FATAL_ERROR "layers: layer ${l} names ${t}, which no CMakeLists.txt defines "
                            "(${RODAZIR_LAYER_TABLE})")
      endif()
    endforeach()
  endforeach()

  set_property(GLOBAL PROPERTY rodazir_layers_done "")
  set(lines)
  set(checked)
  foreach(t ${rodazir_all_targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "_LIBRARY$")
      rodazir_walk_cycles(${t} "")
    endif()
  endforeach()
  foreach(t ${rodazir_all_targets})
    rodazir_target_layer(${t} layer)
    if(layer STREQUAL "")
      get_target_property(dir ${t} SOURCE_DIR)
      file(RELATIVE_PATH rel ${arg_TREE} ${dir})
      message(FATAL_ERROR
        "layers: ${t} (defined in ${rel}/CMakeLists.txt) has no layer. Add ${rel} to the PATHS of "
        "the layer it belongs to in ${RODAZIR_LAYER_TABLE}, or ${t} to its TARGETS; for a new layer, "
        "add a rodazir_layer(NAME PATHS ${rel} USES ...) line there after the layers it uses, name "
        "it in the USES of the layers that use it, and give it a row in docs/ARCHITECTURE.md.")
    endif()
  endforeach()
  foreach(t ${rodazir_all_targets})
    get_target_property(type ${t} TYPE)
    rodazir_target_layer(${t} layer)
    rodazir_check_links(${t} ${layer})
    get_property(all GLOBAL PROPERTY rodazir_layer_all_${layer})
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND lines "target ${t} ${layer} $<TARGET_FILE:${t}>")
      list(APPEND checked ${t})
    elseif(type STREQUAL "EXECUTABLE" AND NOT all)
      set_property(GLOBAL APPEND PROPERTY rodazir_layer_programs ${t})
    endif()
  endforeach()

  # The table as the build-time check reads it, one record a line:
  #   table FILE   layer NAME ALL|SOME USED-LAYER...   path PATH LAYER   target NAME LAYER ARCHIVE
  list(APPEND lines "table ${RODAZIR_LAYER_TABLE}")
  foreach(l ${layers})
    get_property(uses GLOBAL PROPERTY rodazir_layer_uses_${l})
    get_property(all GLOBAL PROPERTY rodazir_layer_all_${l})
    list(JOIN uses " " words)
    if(all)
      list(APPEND lines "layer ${l} ALL ${words}")
    else()
      list(APPEND lines "layer ${l} SOME ${words}")
    endif()
  endforeach()
  get_property(paths GLOBAL PROPERTY rodazir_layer_paths)
  foreach(p ${paths})
    get_property(owner GLOBAL PROPERTY rodazir_path_layer_${p})
    list(APPEND lines "path ${p} ${owner}")
  endforeach()
  list(JOIN lines "\n" text)
  set(table ${CMAKE_BINARY_DIR}/layers/table)
  file(GENERATE OUTPUT ${table} CONTENT "${text}\n")

  add_custom_target(rodazir_layer_check ALL
    COMMAND bash ${RODAZIR_LAYERING_DIR}/layercheck.sh build ${table} ${arg_TREE} ${CMAKE_BINARY_DIR} ${CMAKE_NM}
    COMMENT "Checking the layers: includes and calls"
    VERBATIM)
  if(checked)
    add_dependencies(rodazir_layer_check ${checked})
  endif()
  get_property(programs GLOBAL PROPERTY rodazir_layer_programs)
  foreach(p ${programs})
    add_dependencies(${p} rodazir_layer_check)
  endforeach()
endfunction()
