# Every exported name has a Doxygen comment block directly before its
# declaration in the public headers.
#
#   cmake -DEXPORTS_DIR=exports -DINCLUDE_DIR=include -P check_header_docs.cmake
#
# The names are those of EXPORTS_DIR/*.list (one per line, '#' starts a
# comment). A line "@NODE name" exports a name that the C library also defines
# under a version node of its own; the header declares it as vq34_<name>
# (sleep as vq34_sleep). A declaration is a line of a header under INCLUDE_DIR
# (any depth) that reads "VQ34_API <type> <name>(". What stands directly
# before it (blank space aside) must be a comment block that starts with "/**"
# or "/*!" (not "/**<", which documents the member before it), or lines of
# "///" or "//!".
#
# Adding an export therefore means documenting it in the same change (see
# include/velquor34/*.h: @brief, @param for every argument with its direction,
# @return and the statuses it leaves). The one allowance: a list whose family
# header, include/velquor34/<list name>.h (a leading "util_" dropped), does not
# exist yet has its names that no header declares reported as skipped; a name
# that some header declares is always checked, and a name that no header
# declares fails when its family header exists.
cmake_minimum_required(VERSION 3.20)

foreach(var EXPORTS_DIR INCLUDE_DIR)
  if(NOT IS_DIRECTORY "${${var}}")
    message(FATAL_ERROR "${var} must name a directory (got '${${var}}')")
  endif()
  get_filename_component(${var} "${${var}}" ABSOLUTE)
endforeach()

file(GLOB_RECURSE headers "${INCLUDE_DIR}/*.h")
list(SORT headers)
set(i 0)
foreach(h IN LISTS headers)
  file(READ "${h}" header_text_${i})
  math(EXPR i "${i} + 1")
endforeach()

# Finds the declaration of `name`: header into out_header, the text before the
# declaration into out_before ("" when no header declares it).
function(find_declaration name out_header out_before)
  set(i 0)
  foreach(h IN LISTS headers)
    string(REGEX MATCH "VQ34_API[^;\n]*[^A-Za-z0-9_]${name}[ \t]*\\(" decl "${header_text_${i}}")
    if(decl)
      string(FIND "${header_text_${i}}" "${decl}" at)
      string(SUBSTRING "${header_text_${i}}" 0 ${at} before)
      set(${out_header} "${h}" PARENT_SCOPE)
      set(${out_before} "${before}" PARENT_SCOPE)
      return()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out_header} "" PARENT_SCOPE)
  set(${out_before} "" PARENT_SCOPE)
endfunction()

# True in out_var when `before` ends in a Doxygen comment block.
function(ends_in_doc_block before out_var)
  set(${out_var} FALSE PARENT_SCOPE)
  string(REGEX REPLACE "[ \t\r\n]+$" "" before "${before}")
  if(before MATCHES "\\*/$")
    # The block's opening: the last "/*" before its end.
    string(FIND "${before}" "/*" open REVERSE)
    if(open LESS 0)
      return()
    endif()
    string(SUBSTRING "${before}" ${open} 4 head)
    if((head MATCHES "^/\\*\\*" OR head MATCHES "^/\\*!") AND NOT head MATCHES "^/\\*\\*<" AND NOT head STREQUAL "/**/")
      set(${out_var} TRUE PARENT_SCOPE)
    endif()
    return()
  endif()
  # Line comments: the last line must be a "///" or "//!" line (not "///<").
  string(FIND "${before}" "\n" nl REVERSE)
  math(EXPR start "${nl} + 1")
  string(SUBSTRING "${before}" ${start} -1 last_line)
  if(last_line MATCHES "^[ \t]*//[/!]" AND NOT last_line MATCHES "^[ \t]*//[/!]<")
    set(${out_var} TRUE PARENT_SCOPE)
  endif()
endfunction()

file(GLOB lists "${EXPORTS_DIR}/*.list")
list(SORT lists)
set(checked 0)
set(undocumented "")
set(undeclared "")
set(skipped "")
foreach(list_file IN LISTS lists)
  get_filename_component(stem "${list_file}" NAME_WE)
  string(REGEX REPLACE "^util_" "" family "${stem}")
  set(family_header "${INCLUDE_DIR}/velquor34/${family}.h")
  file(STRINGS "${list_file}" lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^@[A-Za-z0-9_]+[ \t]+([A-Za-z0-9_]+)$")
      set(name "vq34_${CMAKE_MATCH_1}")
    else()
      set(name "${line}")
    endif()
    find_declaration("${name}" header before)
    if(header STREQUAL "")
      if(EXISTS "${family_header}")
        list(APPEND undeclared "${name} (${stem}.list)")
      else()
        list(APPEND skipped "${name} (${stem}.list)")
      endif()
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    ends_in_doc_block("${before}" documented)
    if(NOT documented)
      file(RELATIVE_PATH rel "${INCLUDE_DIR}" "${header}")
      list(APPEND undocumented "${name} (${rel})")
    endif()
  endforeach()
endforeach()

if(skipped)
  list(JOIN skipped "\n  " text)
  message(STATUS "skipped, their family header is not there yet:\n  ${text}")
endif()
set(failure "")
if(undocumented)
  list(LENGTH undocumented n)
  list(JOIN undocumented "\n  " text)
  string(APPEND failure "${n} exported name(s) without a Doxygen comment block (/** ... */) directly before "
         "the declaration:\n  ${text}\n")
endif()
if(undeclared)
  list(LENGTH undeclared n)
  list(JOIN undeclared "\n  " text)
  string(APPEND failure "${n} exported name(s) that no header under ${INCLUDE_DIR} declares "
         "(\"VQ34_API <type> <name>(\"):\n  ${text}\n")
endif()
if(failure)
  message(FATAL_ERROR "${failure}")
endif()
message(STATUS "${checked} exported names documented in ${INCLUDE_DIR}")
