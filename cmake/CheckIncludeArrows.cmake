cmake_minimum_required(VERSION 3.21)
# Run at build time (cmake -P): the include arrows between the source folders run one way.
#   - src/app/ (the shared rules, the window kit) includes only app/ headers;
#   - src/radio/ (the radio layer) includes only app/ and radio/ headers;
#   - mainwindow/Window1.h includes no tool's header (only app/ and radio/);
#   - no file outside src/radio/ includes radio/SerialPortService.h: the line is reached
#     through a held operation (radio/RadioGuard.h, radio/RadioLine.h), the port's choice
#     through radio/RadioPort.h.
#   SOURCES_FILE  one source or header under src/ per line (absolute paths)
#   SOURCE_DIR    the src/ folder
#   STAMP         touched when the check passes
file(STRINGS "${SOURCES_FILE}" sources)
set(problems "")
foreach(src IN LISTS sources)
  if(NOT EXISTS "${src}")
    continue()
  endif()
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${src}")
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
    string(REGEX MATCH "^[^/]+" target "${name}")
    if(NOT name MATCHES "/")
      continue() # a header beside the file (a generated one)
    endif()
    set(bad "")
    if(folder STREQUAL "app" AND NOT target STREQUAL "app")
      set(bad "src/app/ includes only app/ headers")
    elseif(folder STREQUAL "radio" AND NOT target MATCHES "^(app|radio)$")
      set(bad "src/radio/ includes only app/ and radio/ headers")
    elseif(rel STREQUAL "mainwindow/Window1.h" AND NOT target MATCHES "^(app|radio)$")
      set(bad "the main window's header includes no tool's header")
    elseif(name STREQUAL "radio/SerialPortService.h" AND NOT folder STREQUAL "radio")
      set(bad "only the radio layer reaches the serial port service")
    endif()
    if(bad)
      string(APPEND problems "  src/${rel} includes ${name}: ${bad}\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "An include runs against the layers (see src/README.md):\n${problems}")
endif()
file(TOUCH "${STAMP}")
