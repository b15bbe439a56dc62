# The layering check: z6core (protocols, file formats, engines) builds and links without
# Qt Widgets. Two parts, both in the default build, so a violation fails `cmake --build`:
#  - z6core_includes: no z6core source includes a Qt Widgets header or a z6gui header
#    (a header-only use of a widget class would otherwise compile, the Qt include root
#    being on the core's path);
#  - z6core_nowidgets: a program that links every object of the z6core archive with
#    Qt Core, Gui and SerialPort only, so any widget symbol a core object needs is an
#    undefined reference.
# And z6_include_arrows: the include arrows between the folders run one way (app below
# radio below the windows; the serial port service only inside src/radio), each include
# judged by the file it reaches (cmake/CheckIncludeArrows.cmake).
function(z6_core_layering_check)
  get_target_property(core_sources z6core SOURCES)
  get_target_property(gui_sources z6gui SOURCES)
  get_target_property(widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(widgets_dir "")
  foreach(d IN LISTS widget_dirs)
    if(d MATCHES "/QtWidgets$")
      set(widgets_dir "${d}")
    endif()
  endforeach()
  set(lists "${CMAKE_BINARY_DIR}/layering")
  string(REPLACE ";" "\n" core_text "${core_sources}")
  string(REPLACE ";" "\n" gui_text "${gui_sources}")
  file(WRITE "${lists}/core-sources.txt" "${core_text}\n")
  file(WRITE "${lists}/gui-sources.txt" "${gui_text}\n")
  set(stamp "${lists}/core-includes.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DCORE_SOURCES_FILE=${lists}/core-sources.txt
            -DGUI_SOURCES_FILE=${lists}/gui-sources.txt -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src
            -DWIDGETS_DIR=${widgets_dir} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckCoreLayering.cmake
    DEPENDS ${core_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckCoreLayering.cmake
    COMMENT "Checking that z6core includes no widget header"
    VERBATIM)
  add_custom_target(z6core_includes ALL DEPENDS "${stamp}")

  # Each target's sources against the include folders it compiles with (its own and those
  # of what it links), so that the check finds every include's file as the compiler does.
  set(arrow_stamps "")
  foreach(lib IN ITEMS z6core z6gui Z6Utility)
    get_target_property(listed ${lib} SOURCES)
    get_target_property(lib_dir ${lib} SOURCE_DIR)
    set(lib_sources "")
    foreach(src IN LISTS listed)
      get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${lib_dir}")
      list(APPEND lib_sources "${src}")
    endforeach()
    list(FILTER lib_sources INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/")
    string(REPLACE ";" "\n" lib_text "${lib_sources}")
    file(GENERATE OUTPUT "${lists}/${lib}-arrow-sources.txt" CONTENT "${lib_text}\n")
    file(GENERATE OUTPUT "${lists}/${lib}-include-dirs.txt"
         CONTENT "$<JOIN:$<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>,\n>\n")
    set(stamp "${lists}/${lib}-include-arrows.stamp")
    add_custom_command(OUTPUT "${stamp}"
      COMMAND ${CMAKE_COMMAND} -DSOURCES_FILE=${lists}/${lib}-arrow-sources.txt
              -DINCLUDES_FILE=${lists}/${lib}-include-dirs.txt
              -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DSTAMP=${stamp}
              -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeArrows.cmake
      DEPENDS ${lib_sources} "${lists}/${lib}-arrow-sources.txt" "${lists}/${lib}-include-dirs.txt"
              ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeArrows.cmake
      COMMENT "Checking that the includes of ${lib} run one way between the layers"
      VERBATIM)
    list(APPEND arrow_stamps "${stamp}")
  endforeach()
  add_custom_target(z6_include_arrows ALL DEPENDS ${arrow_stamps})

  file(WRITE "${lists}/nowidgets.cpp" "int main() { return 0; }\n")
  add_executable(z6core_nowidgets "${lists}/nowidgets.cpp")
  target_link_libraries(z6core_nowidgets PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,z6core>")
  target_link_options(z6core_nowidgets PRIVATE "LINKER:--no-undefined" "LINKER:--as-needed")
endfunction()
z6_core_layering_check()
