# Helpers for engine modules and their resources, usable from any folder after plugin/.
#
#   quillon_add_plugin_module(<target> SOURCES <files...> [LIBS <targets...>]
#                             [OUTPUT_DIRECTORY <dir>] [OUTPUT_NAME <name>])
#       A loadable module "<name>.so" with hidden visibility: only InitPlugins and the resource table
#       are exported, the static libraries it links stay private to it.
#   quillon_embed_resource(<target> NAME <name> FILE <file> [TYPE <type>])
#       Adds the bytes of <file> (read at build time, so it may be generated) to the target's exported
#       resource table luModuleResources under <name> and <type> (default RCDATA). Call it in the folder
#       that creates <target>: the table's source is generated there once the folder is processed.
#   quillon_make_icon(OUTPUT <file.ico> PICTURE <picture>)
#       Draws a 16 x 16, 32-bit .ico with the make-icon tool at build time.
#   quillon_engine_icon(<target> PICTURE <picture>)
#       Both of the above: the module's "EngineIcon".

set(QUILLON_PLUGIN_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

function(quillon_add_plugin_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE project_options quillon_plugin ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT QUILLON_SANITIZE AND NOT QUILLON_FUZZ)
    # A missing symbol fails the build instead of making the module "not a plugin-file" at run time.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
endfunction()

function(quillon_embed_resource target)
  cmake_parse_arguments(ARG "" "NAME;FILE;TYPE" "" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_FILE)
    message(FATAL_ERROR "quillon_embed_resource(${target}) needs NAME and FILE")
  endif()
  if(NOT ARG_TYPE)
    set(ARG_TYPE RCDATA)
  endif()
  get_filename_component(file ${ARG_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(entries TARGET ${target} PROPERTY QUILLON_RESOURCES)
  if(NOT entries)
    # The table lists every resource of the target, so it is written once all calls of this folder ran.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _quillon_write_resource_table [[${target}]])")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY QUILLON_RESOURCES "${ARG_NAME}|${ARG_TYPE}|${file}")
endfunction()

function(_quillon_write_resource_table target)
  get_property(entries TARGET ${target} PROPERTY QUILLON_RESOURCES)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(manifest ${dir}/manifest.txt)
  set(output ${dir}/${target}Resources.cpp)
  set(content "")
  set(files "")
  foreach(entry IN LISTS entries)
    string(APPEND content "${entry}\n")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 2 file)
    list(APPEND files ${file})
  endforeach()
  file(MAKE_DIRECTORY ${dir})
  file(CONFIGURE OUTPUT ${manifest} CONTENT "${content}" @ONLY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUTPUT=${output}
            -P ${QUILLON_PLUGIN_CMAKE_DIR}/EmbedResources.cmake
    DEPENDS ${manifest} ${files} ${QUILLON_PLUGIN_CMAKE_DIR}/EmbedResources.cmake
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

function(quillon_make_icon)
  cmake_parse_arguments(ARG "" "OUTPUT;PICTURE" "" ${ARGN})
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND make-icon ${ARG_PICTURE} ${ARG_OUTPUT}
    DEPENDS make-icon
    COMMENT "Drawing icon ${ARG_OUTPUT}"
    VERBATIM)
endfunction()

function(quillon_engine_icon target)
  cmake_parse_arguments(ARG "" "PICTURE" "" ${ARGN})
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/${target}-EngineIcon.ico)
  quillon_make_icon(OUTPUT ${icon} PICTURE ${ARG_PICTURE})
  quillon_embed_resource(${target} NAME EngineIcon FILE ${icon})
endfunction()
