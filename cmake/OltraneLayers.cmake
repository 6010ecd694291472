# The libraries of src/, one layer each, declared lowest first.
#
#   oltrane_library(<folder> [DEPENDS <libraries below>...] [WINDOWS <file stems>...])
#
# The folder's model code is the library <folder>: it sees Qt Core and the
# libraries it depends on, nothing more, so a QtWidgets or QtGui header in it
# does not compile. The files named by WINDOWS (a stem names <stem>.h and
# <stem>.cpp; a trailing * takes every stem that starts so) are its windows:
# the companion library <folder>_windows, which links the model library, the
# window libraries of every layer below and Qt Widgets.
#
# A library may only depend on libraries declared before it, so the graph has
# no cycle and no edge upwards; the layer check (CheckLayers.cmake, run by
# every build) refuses an include of a file that the including file's library
# does not depend on.

set(OLTRANE_LAYER_MANIFEST ${CMAKE_BINARY_DIR}/layers-manifest.cmake)
file(WRITE ${OLTRANE_LAYER_MANIFEST} "# Written by cmake/OltraneLayers.cmake: every library's files and what they may include.\n")
set_property(GLOBAL PROPERTY OLTRANE_LAYER_TARGETS "")
set_property(GLOBAL PROPERTY OLTRANE_LAYER_SOURCES "")

# Automoc can miss a header that a merge adds to an existing build; start its
# state afresh whenever the library's file list changes.
function(_oltrane_fresh_automoc target files)
  string(SHA1 _list_hash "${files}")
  set(_stamp ${CMAKE_BINARY_DIR}/src/${target}_autogen.files)
  set(_old_hash "")
  if(EXISTS ${_stamp})
    file(READ ${_stamp} _old_hash)
  endif()
  if(NOT _old_hash STREQUAL _list_hash)
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/src/${target}_autogen)
    file(WRITE ${_stamp} ${_list_hash})
  endif()
endfunction()

# The Qt and standard headers most files of a layer include, compiled once:
# the first model library and the first window library compile them, every
# later one reuses theirs (REUSE_FROM; the flags of all layers are the same).
# Model code gets Qt Core headers only, so a window header still does not
# compile there.
set(OLTRANE_PCH_MODEL_HEADERS <QString> <QStringList> <QByteArray> <QHash> <QSet> <QFile> <QFileInfo> <QDir>
  <QDateTime> <QObject> <QTimer> <QLocale> <QCoreApplication>
  <algorithm> <array> <cmath> <cstring> <functional> <limits> <map> <memory> <optional> <string> <utility> <vector>)
set(OLTRANE_PCH_WINDOWS_HEADERS ${OLTRANE_PCH_MODEL_HEADERS} <QApplication> <QDialog> <QPushButton> <QLabel>
  <QTreeWidget> <QHeaderView> <QVBoxLayout> <QHBoxLayout> <QCheckBox> <QListWidget> <QLineEdit> <QAction>
  <QFrame> <QGroupBox> <QComboBox> <QEvent> <QPointer>)
set_property(GLOBAL PROPERTY OLTRANE_PCH_MODEL "")
set_property(GLOBAL PROPERTY OLTRANE_PCH_WINDOWS "")

# A target compiled in batches when the unity build is on (CMakeLists.txt).
function(oltrane_unity target)
  if(OLTRANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OLTRANE_UNITY_BATCH})
  endif()
endfunction()

function(_oltrane_pch target kind)
  get_property(_owner GLOBAL PROPERTY OLTRANE_PCH_${kind})
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${OLTRANE_PCH_${kind}_HEADERS})
    set_property(GLOBAL PROPERTY OLTRANE_PCH_${kind} ${target})
  endif()
endfunction()

# A static library of these files, or an interface library when none is a .cpp.
function(_oltrane_add target files)
  _oltrane_fresh_automoc(${target} "${files}")
  set(_cpp ${files})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(_cpp)
    add_library(${target} STATIC ${files})
    oltrane_unity(${target})
    if(target MATCHES "_windows$")
      _oltrane_pch(${target} WINDOWS)
    else()
      _oltrane_pch(${target} MODEL)
    endif()
    set(${target}_SCOPE PUBLIC PARENT_SCOPE)
  else()
    add_library(${target} INTERFACE)
    if(files)
      target_sources(${target} INTERFACE ${files})
    endif()
    set(${target}_SCOPE INTERFACE PARENT_SCOPE)
  endif()
endfunction()

function(_oltrane_manifest target files allowed)
  set(_rel "")
  foreach(_f ${files})
    file(RELATIVE_PATH _r ${CMAKE_SOURCE_DIR}/src ${_f})
    list(APPEND _rel ${_r})
    file(APPEND ${OLTRANE_LAYER_MANIFEST} "set(\"OWNER_${_r}\" ${target})\n")
  endforeach()
  file(APPEND ${OLTRANE_LAYER_MANIFEST} "set(FILES_${target} \"${_rel}\")\nset(ALLOWED_${target} \"${allowed}\")\n")
  set_property(GLOBAL APPEND PROPERTY OLTRANE_LAYER_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY OLTRANE_LAYER_SOURCES ${files})
endfunction()

function(oltrane_library name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "DEPENDS;WINDOWS;LINKS;WINDOWS_LINKS")
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  list(FILTER _all INCLUDE REGEX "\\.(cpp|h)$")

  # Split the folder by the window stems; a stem that matches nothing is a mistake.
  set(_windows "")
  foreach(_stem ${L_WINDOWS})
    set(_found FALSE)
    foreach(_f ${_all})
      get_filename_component(_s ${_f} NAME_WE)
      if(_stem MATCHES "\\*$")
        string(REGEX REPLACE "\\*$" "" _prefix ${_stem})
        string(FIND "${_s}" "${_prefix}" _at)
        if(_at EQUAL 0)
          list(APPEND _windows ${_f})
          set(_found TRUE)
        endif()
      elseif(_s STREQUAL _stem)
        list(APPEND _windows ${_f})
        set(_found TRUE)
      endif()
    endforeach()
    if(NOT _found)
      message(FATAL_ERROR "oltrane_library(${name}): no file src/${name}/${_stem}.h or .cpp")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _windows)
  set(_model ${_all})
  if(_windows)
    list(REMOVE_ITEM _model ${_windows})
  endif()

  # Only libraries declared before this one; what they reach, this one reaches.
  set(_closure "")
  foreach(_d ${L_DEPENDS})
    get_property(_declared GLOBAL PROPERTY OLTRANE_LAYER_TARGETS)
    if(NOT _d IN_LIST _declared OR _d MATCHES "_windows$")
      message(FATAL_ERROR "oltrane_library(${name}): ${_d} is not a library declared below it")
    endif()
    get_property(_below GLOBAL PROPERTY OLTRANE_LAYER_${_d})
    list(APPEND _closure ${_d} ${_below})
  endforeach()
  list(REMOVE_DUPLICATES _closure)
  set_property(GLOBAL PROPERTY OLTRANE_LAYER_${name} ${_closure})
  string(REPLACE ";" " " _edges "${L_DEPENDS}")
  set_property(GLOBAL APPEND_STRING PROPERTY OLTRANE_LAYER_GRAPH "${name}: ${_edges}\n")

  _oltrane_add(${name} "${_model}")
  target_link_libraries(${name} ${${name}_SCOPE} ${L_DEPENDS} ${L_LINKS} Qt6::Core)
  _oltrane_manifest(${name} "${_model}" "${name};${_closure}")

  if(_windows)
    set(_below_windows "")
    foreach(_d ${_closure})
      if(TARGET ${_d}_windows)
        list(APPEND _below_windows ${_d}_windows)
      endif()
    endforeach()
    _oltrane_add(${name}_windows "${_windows}")
    target_link_libraries(${name}_windows ${${name}_windows_SCOPE} ${name} ${_below_windows} ${L_WINDOWS_LINKS}
      Qt6::Widgets Qt6::Gui Qt6::PrintSupport)
    _oltrane_manifest(${name}_windows "${_windows}" "${name}_windows;${_below_windows};${name};${_closure}")
  endif()
endfunction()

# The allowed graph is written out in docs/development.md (the block fenced
# as "layers"), so a new edge is a change of that reviewed text too: a
# DEPENDS line that differs from it stops the configure.
function(_oltrane_graph_check)
  get_property(_graph GLOBAL PROPERTY OLTRANE_LAYER_GRAPH)
  set(_doc ${CMAKE_SOURCE_DIR}/docs/development.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_doc})
  file(READ ${_doc} _text)
  string(REGEX MATCH "```layers\n([^`]*)```" _block "${_text}")
  set(_documented "${CMAKE_MATCH_1}")
  string(REGEX REPLACE " +\n" "\n" _graph "${_graph}")
  if(NOT _documented STREQUAL _graph)
    message(FATAL_ERROR "The layer graph of src/CMakeLists.txt (DEPENDS) is not the one docs/development.md allows.\n"
      "src/CMakeLists.txt declares:\n${_graph}\ndocs/development.md allows:\n${_documented}\n"
      "A new or removed edge is a deliberate change: make it in both places.")
  endif()
endfunction()

# The layer check: run by every build before any library compiles, again
# whenever a source file changes.
function(oltrane_layer_check)
  _oltrane_graph_check()
  get_property(_sources GLOBAL PROPERTY OLTRANE_LAYER_SOURCES)
  get_property(_targets GLOBAL PROPERTY OLTRANE_LAYER_TARGETS)
  file(APPEND ${OLTRANE_LAYER_MANIFEST} "set(LAYER_TARGETS \"${_targets}\")\n")
  set(_stamp ${CMAKE_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${OLTRANE_LAYER_MANIFEST} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/src
      -DQT_INCLUDE_DIR=${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS} -DSTAMP=${_stamp}
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${_sources} ${OLTRANE_LAYER_MANIFEST} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that every include runs down the layers"
    VERBATIM)
  add_custom_target(oltrane_layer_check ALL DEPENDS ${_stamp})
  foreach(_t ${_targets})
    add_dependencies(${_t} oltrane_layer_check)
  endforeach()
endfunction()
