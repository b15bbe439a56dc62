cmake_minimum_required(VERSION 3.21)
# Run at build time (cmake -P): fails when a z6core source includes a Qt Widgets header or
# a header of z6gui. Core code runs without a window; its results come back as values.
#   CORE_SOURCES_FILE  one z6core source or header per line (absolute paths)
#   GUI_SOURCES_FILE   the same for z6gui
#   SOURCE_DIR         the src/ folder quoted includes are relative to
#   WIDGETS_DIR        the QtWidgets include folder
#   STAMP              touched when the check passes
file(STRINGS "${CORE_SOURCES_FILE}" core)
file(STRINGS "${GUI_SOURCES_FILE}" gui)
set(problems "")
foreach(src IN LISTS core)
  if(NOT EXISTS "${src}")
    continue()
  endif()
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*$" "\\1;\\2" parts "${line}")
    list(GET parts 0 kind)
    list(GET parts 1 name)
    set(bad "")
    if(name MATCHES "^QtWidgets/")
      set(bad "a Qt Widgets header")
    elseif(kind STREQUAL "<" AND EXISTS "${WIDGETS_DIR}/${name}" AND NOT IS_DIRECTORY "${WIDGETS_DIR}/${name}")
      set(bad "a Qt Widgets header")
    elseif(kind STREQUAL "\"" AND "${SOURCE_DIR}/${name}" IN_LIST gui)
      set(bad "a header of z6gui")
    endif()
    if(bad)
      file(RELATIVE_PATH rel "${SOURCE_DIR}/.." "${src}")
      string(APPEND problems "  ${rel} includes ${bad}: ${name}\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "z6core must build without Qt Widgets (see src/README.md):\n${problems}"
                      "Move the window part to z6gui, or reach it through an interface the window implements.")
endif()
file(TOUCH "${STAMP}")
