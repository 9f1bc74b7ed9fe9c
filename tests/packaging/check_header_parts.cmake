# Every part of the public header (include/velquor34/*.h) and velquor34_api.h
# compiles on its own, first thing in a translation unit, as C11 and as C++20,
# without a warning.
#
#   cmake -DINCLUDE_DIR=include -DC_COMPILER=cc -DCXX_COMPILER=c++ -DWORK_DIR=dir -P check_header_parts.cmake
cmake_minimum_required(VERSION 3.20)

file(GLOB parts RELATIVE "${INCLUDE_DIR}" "${INCLUDE_DIR}/velquor34/*.h")
list(SORT parts)
list(APPEND parts velquor34_api.h)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failed "")
foreach(part IN LISTS parts)
  string(MAKE_C_IDENTIFIER "${part}" id)
  # A declaration after the include: a part of macros alone is no empty unit.
  set(source "#include \"${part}\"\ntypedef int vq34_part_check_${id};\n")
  foreach(lang c cpp)
    file(WRITE "${WORK_DIR}/${id}.${lang}" "${source}")
    if(lang STREQUAL "c")
      set(cmd "${C_COMPILER}" -std=c11)
    else()
      set(cmd "${CXX_COMPILER}" -std=c++20)
    endif()
    execute_process(
      COMMAND ${cmd} -Wall -Wextra -pedantic -Werror -fsyntax-only "-I${INCLUDE_DIR}" "${WORK_DIR}/${id}.${lang}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      string(APPEND failed "${part} (${lang}):\n${out}\n")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "header parts that do not compile on their own:\n${failed}")
endif()
list(LENGTH parts n)
message(STATUS "${n} header parts compile on their own as C11 and C++20")
