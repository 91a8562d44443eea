# Every folder of the engine is one static library of one layer. Each records
# its folder and the libraries it links, so that tools/check-layers.py can hold
# the #include lines against the layer order and the link lists.
define_property(GLOBAL PROPERTY KARVEL_LAYER_RECORDS
  BRIEF_DOCS "folder|library|linked libraries, one per library"
  FULL_DOCS "Read by tools/check-layers.py through karvel-layers.txt in the build directory.")

function(karvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  # An invariant that stops the program names its file within the source
  # tree, not the build machine's path.
  target_compile_options(${name} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN ARG_DEPENDS "," depends)
  set_property(GLOBAL APPEND PROPERTY KARVEL_LAYER_RECORDS "${folder}|${name}|${depends}")
endfunction()

# Written once every folder has been read.
function(karvel_write_layer_records path)
  get_property(records GLOBAL PROPERTY KARVEL_LAYER_RECORDS)
  list(JOIN records "\n" text)
  file(WRITE ${path} "${text}\n")
endfunction()

# Embeds one Lua file as the text SYMBOL, declared in HEADER; the generated
# source's path goes to out_var, for the target's SOURCES.
function(karvel_embed_lua_text out_var)
  cmake_parse_arguments(ARG "" "FILE;SYMBOL;HEADER;COMMENT" "" ${ARGN})
  get_filename_component(stem ${ARG_FILE} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${stem}_text.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFILE=${ARG_FILE}
            -DSYMBOL=${ARG_SYMBOL} -DHEADER=${ARG_HEADER} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedLua.cmake
    DEPENDS ${ARG_FILE} ${PROJECT_SOURCE_DIR}/cmake/EmbedLua.cmake
    COMMENT ${ARG_COMMENT}
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
