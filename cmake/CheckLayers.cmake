# cmake -DMANIFEST=... -DSOURCE_DIR=<src> -DQT_INCLUDE_DIR=... -DSTAMP=... -P CheckLayers.cmake
#
# Fails when a file of src/ includes a file of a library that its own library
# does not depend on (an include upwards, or sideways into a layer it does not
# link; in quotes or in angle brackets), or when a model library's file includes a Qt Widgets, Gui or Print
# Support header. Each finding names the file, the line and what it reaches.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})

# The Qt headers a model library must not see, by their plain names.
set(_window_modules QtWidgets QtGui QtPrintSupport QtOpenGL QtOpenGLWidgets)
set(_window_headers "")
foreach(_m ${_window_modules})
  file(GLOB _h RELATIVE ${QT_INCLUDE_DIR}/${_m} ${QT_INCLUDE_DIR}/${_m}/Q*)
  list(APPEND _window_headers ${_h})
endforeach()
foreach(_h ${_window_headers})
  set("WINDOW_HEADER_${_h}" TRUE)
endforeach()

# An include of a file of src/ (written as `shown`) that the library may not reach.
macro(_check_owner shown)
  set(_owner "${OWNER_${_inc}}")
  list(FIND ALLOWED_${_t} ${_owner} _at)
  if(_at EQUAL -1)
    list(APPEND _findings "src/${_f}: includes ${shown} of library ${_owner}, which ${_t} does not depend on")
  endif()
endmacro()

set(_findings "")
foreach(_t ${LAYER_TARGETS})
  string(REGEX MATCH "_windows$" _is_windows "${_t}")
  foreach(_f ${FILES_${_t}})
    file(STRINGS ${SOURCE_DIR}/${_f} _lines REGEX "^[ \t]*#[ \t]*include")
    foreach(_line ${_lines})
      if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(_inc ${CMAKE_MATCH_1})
        if(DEFINED "OWNER_${_inc}")
          _check_owner("\"${_inc}\"")
        elseif(NOT EXISTS ${SOURCE_DIR}/${_inc})
          # Generated files (moc output) are not in src/.
          if(NOT _inc MATCHES "^moc_|\\.moc$")
            list(APPEND _findings "src/${_f}: includes \"${_inc}\", which is no file of src/")
          endif()
        else()
          list(APPEND _findings "src/${_f}: includes \"${_inc}\", which belongs to no library")
        endif()
      elseif(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(_inc ${CMAKE_MATCH_1})
        if(DEFINED "OWNER_${_inc}")
          # All of src/ is on every include path, so <layer/File.h> reaches a
          # file of src/ as surely as "layer/File.h" does.
          _check_owner("<${_inc}>")
        elseif(EXISTS ${SOURCE_DIR}/${_inc} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${_inc})
          list(APPEND _findings "src/${_f}: includes <${_inc}>, which belongs to no library")
        elseif(NOT _is_windows)
          set(_bad FALSE)
          foreach(_m ${_window_modules})
            if(_inc MATCHES "^${_m}/" OR _inc STREQUAL _m)
              set(_bad TRUE)
            endif()
          endforeach()
          if(DEFINED "WINDOW_HEADER_${_inc}")
            set(_bad TRUE)
          endif()
          if(_bad)
            list(APPEND _findings "src/${_f}: model library ${_t} includes the window header <${_inc}>; window code belongs in ${_t}_windows")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(_findings)
  list(LENGTH _findings _n)
  string(REPLACE ";" "\n  " _text "${_findings}")
  message(FATAL_ERROR "Layer check: ${_n} include(s) against the layers:\n  ${_text}\n"
    "The layers and what each may include are in src/CMakeLists.txt.")
endif()
file(TOUCH ${STAMP})
