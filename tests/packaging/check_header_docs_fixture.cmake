# The header-documentation check on a fixture (header_docs_fixture/): it must
# fail, name exactly the undocumented and undeclared exports, and report the
# skipped one.
#
#   cmake -DCHECK=check_header_docs.cmake -DFIXTURE=header_docs_fixture -P check_header_docs_fixture.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -DEXPORTS_DIR=${FIXTURE}/exports -DINCLUDE_DIR=${FIXTURE}/include -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}\n${err}")
set(problems "")
if(rc EQUAL 0)
  string(APPEND problems "the check passed on a fixture with undocumented exports\n")
endif()
# Named as undocumented (with their header), or as undeclared / skipped (with their list).
set(expect
  "MRDBVALS (velquor34/alpha.h)"   # a plain /* */ comment
  "TRAILING (velquor34/alpha.h)"   # only a /**< */ of the member before
  "NODOC (velquor34/alpha.h)"      # nothing
  "GAMMA2 (velquor34/alpha.h)"     # family header missing, but declared: checked
  "GONE (alpha.list)"              # declared nowhere, family header present
  "GAMMA1 (gamma.list)")           # declared nowhere, family header missing: skipped
foreach(item IN LISTS expect)
  string(REGEX REPLACE "([().])" "\\\\\\1" pattern "${item}")
  if(NOT all MATCHES "(^|[^A-Za-z0-9_])${pattern}")
    string(APPEND problems "not reported: ${item}\n")
  endif()
endforeach()
if(NOT out MATCHES "skipped[^\n]*\n[ \t]*GAMMA1 \\(gamma\\.list\\)")
  string(APPEND problems "GAMMA1 is not reported as skipped\n")
endif()
if(err MATCHES "GAMMA1")
  string(APPEND problems "GAMMA1 is reported as a failure\n")
endif()
# Documented ones must not be named.
foreach(name RDBVALS DOCSLASH vq34_sleep sleep BETA1)
  if(err MATCHES "(^|[^A-Za-z0-9_])${name} \\(")
    string(APPEND problems "reported although documented: ${name}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}--- output of the check ---\n${all}")
endif()
message(STATUS "the check names exactly the fixture's undocumented exports")
