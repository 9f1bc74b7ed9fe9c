# cmake -DHEADER=version.h -DVERSION=1.2.3 -P check_version_header.cmake
file(READ ${HEADER} text)
string(REPLACE "." ";" parts ${VERSION})
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
set(expect
  "#define VELQUOR34_VERSION_MAJOR ${major}"
  "#define VELQUOR34_VERSION_MINOR ${minor}"
  "#define VELQUOR34_VERSION_PATCH ${patch}"
  "#define VELQUOR34_VERSION_STRING \"${VERSION}\"")
foreach(line IN LISTS expect)
  string(FIND "${text}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${HEADER} does not say\n  ${line}\n(the project's version is ${VERSION}: update the header)")
  endif()
endforeach()
message(STATUS "${HEADER} says ${VERSION}")
