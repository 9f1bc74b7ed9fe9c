# Installs the build tree into a fresh prefix and checks what is there.
#   cmake -DBINARY_DIR=... -DWORK_DIR=... -DLIBDIR=lib -DVERSION=1.0.0 -P check_install.cmake
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

string(REGEX MATCH "^[0-9]+" major ${VERSION})
set(files
  ${LIBDIR}/libvelquor34_api.so.${VERSION}
  ${LIBDIR}/libvelquor34_api.so.${major}
  ${LIBDIR}/libvelquor34_api.so
  include/velquor34_api.h
  include/velquor34/version.h
  ${LIBDIR}/cmake/velquor34/velquor34Config.cmake
  ${LIBDIR}/cmake/velquor34/velquor34ConfigVersion.cmake
  ${LIBDIR}/cmake/velquor34/velquor34Targets.cmake
  ${LIBDIR}/pkgconfig/velquor34.pc
  bin/vq34
  sbin/velquor34d
  share/man/man1/vq34.1
  share/man/man8/velquor34d.8
  share/doc/velquor34/LICENSE
  share/doc/velquor34/CHANGELOG.md
  share/doc/velquor34/velquor34d.service
  share/doc/velquor34/examples/CMakeLists.txt)
set(missing "")
foreach(f IN LISTS files)
  if(NOT EXISTS ${prefix}/${f})
    string(APPEND missing "  ${f}\n")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing from the installation:\n${missing}")
endif()

foreach(link libvelquor34_api.so.${major} libvelquor34_api.so)
  if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${link})
    message(FATAL_ERROR "${link} is not a symbolic link")
  endif()
endforeach()

find_program(READELF readelf)
if(READELF)
  execute_process(COMMAND ${READELF} -d ${prefix}/${LIBDIR}/libvelquor34_api.so.${VERSION} OUTPUT_VARIABLE dyn)
  if(NOT dyn MATCHES "SONAME\\)[^\n]*\\[libvelquor34_api\\.so\\.${major}\\]")
    message(FATAL_ERROR "SONAME is not libvelquor34_api.so.${major}:\n${dyn}")
  endif()
endif()

# Only the shared library is exported, and with the installed include path.
file(GLOB targets ${prefix}/${LIBDIR}/cmake/velquor34/velquor34Targets*.cmake)
set(text "")
foreach(t IN LISTS targets)
  file(READ ${t} part)
  string(APPEND text "${part}")
endforeach()
if(NOT text MATCHES "add_library\\(velquor34::velquor34_api SHARED IMPORTED\\)")
  message(FATAL_ERROR "velquor34::velquor34_api is not exported")
endif()
if(text MATCHES "vq34_internal|vq34_obj")
  message(FATAL_ERROR "an internal target is exported")
endif()
if(text MATCHES "${BINARY_DIR}|/src[\";/]")
  message(FATAL_ERROR "the exported target names a build or source folder")
endif()

# The pkg-config file finds the installed prefix from its own place.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs velquor34 RESULT_VARIABLE rc OUTPUT_VARIABLE flags
    ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${PKG_CONFIG} --modversion velquor34 OUTPUT_VARIABLE pcversion
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT flags MATCHES "-lvelquor34_api" OR NOT pcversion STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config gives \"${flags}\", version \"${pcversion}\"")
  endif()
  string(REGEX MATCH "-I[^ ]+" inc "${flags}")
  string(SUBSTRING "${inc}" 2 -1 inc)
  if(NOT EXISTS "${inc}/velquor34_api.h")
    message(FATAL_ERROR "pkg-config's include folder ${inc} does not hold velquor34_api.h")
  endif()
endif()

# The installed vq34 runs without LD_LIBRARY_PATH and reports the version.
execute_process(COMMAND ${prefix}/bin/vq34 --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "library ${VERSION}")
  message(FATAL_ERROR "installed vq34 --version: ${rc}\n${out}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installation complete in ${prefix}")
