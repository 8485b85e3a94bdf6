# The table of layers, from the bottom up: the one place that says which
# folder and library lies in which layer and which layers each may use. The
# build holds the code to it (cmake/layering.cmake): configure refuses a link
# to a library of a layer not in USES, and the build refuses a call into one
# and any #include with ".." in its path. docs/ARCHITECTURE.md shows the same
# table, and a test (build.LayerTableInDocs) compares the two.
#
# A new library in a folder of a layer below is placed by its folder. A new
# folder needs a line here: its PATHS in the layer it joins, or a new
# rodazir_layer() line after the layers it uses, named in the USES of those
# that use it.
include(${CMAKE_CURRENT_LIST_DIR}/layering.cmake)

rodazir_layer(safefile   PATHS safefile)
rodazir_layer(termtext   PATHS termtext)
rodazir_layer(platform   PATHS platform            USES termtext)
rodazir_layer(support    PATHS support             USES platform termtext)
rodazir_layer(screen     PATHS screen              USES platform support)
rodazir_layer(vocabulary PATHS recmgr/codes.h recmgr/codes.cpp recmgr/byteorder.h
                         TARGETS recmgrcodes)
rodazir_layer(legacy     PATHS recmgr/legacy       USES vocabulary)
rodazir_layer(recmgr     PATHS recmgr              USES vocabulary legacy safefile)
rodazir_layer(recfile    PATHS recfile             USES recmgr vocabulary support)
rodazir_layer(pqrecords  PATHS pqrecords)
rodazir_layer(app        PATHS app                 USES recfile recmgr vocabulary pqrecords screen platform
                                                        support termtext safefile)
rodazir_layer(fatalbox   PATHS fatalbox            USES screen support platform)
rodazir_layer(tools      PATHS tools               USES recmgr vocabulary pqrecords termtext safefile)
rodazir_layer(programs   PATHS app/main.cpp TARGETS rodazir USES app fatalbox)
rodazir_layer(tests      PATHS tests bench         USES ALL)
