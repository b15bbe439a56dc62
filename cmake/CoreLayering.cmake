# The layering check: z6core (protocols, file formats, engines) builds and links without
# Qt Widgets. Two parts, both in the default build, so a violation fails `cmake --build`:
#  - z6core_includes: no z6core source includes a Qt Widgets header or a z6gui header
#    (a header-only use of a widget class would otherwise compile, the Qt include root
#    being on the core's path);
#  - z6core_nowidgets: a program that links every object of the z6core archive with
#    Qt Core, Gui and SerialPort only, so any widget symbol a core object needs is an
#    undefined reference.
# And z6_include_arrows: the include arrows between the folders run one way (app below
# radio below the windows; the serial port service only inside src/radio).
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

  set(all_sources ${core_sources} ${gui_sources})
  list(FILTER all_sources INCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/")
  string(REPLACE ";" "\n" all_text "${all_sources}")
  file(WRITE "${lists}/all-sources.txt" "${all_text}\n")
  set(arrows "${lists}/include-arrows.stamp")
  add_custom_command(OUTPUT "${arrows}"
    COMMAND ${CMAKE_COMMAND} -DSOURCES_FILE=${lists}/all-sources.txt
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DSTAMP=${arrows}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeArrows.cmake
    DEPENDS ${all_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeArrows.cmake
    COMMENT "Checking that the includes run one way between the layers"
    VERBATIM)
  add_custom_target(z6_include_arrows ALL DEPENDS "${arrows}")

  file(WRITE "${lists}/nowidgets.cpp" "int main() { return 0; }\n")
  add_executable(z6core_nowidgets "${lists}/nowidgets.cpp")
  target_link_libraries(z6core_nowidgets PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,z6core>")
  target_link_options(z6core_nowidgets PRIVATE "LINKER:--no-undefined" "LINKER:--as-needed")
endfunction()
z6_core_layering_check()
