# Headers are included by their path from the source root
# ("app_request/form_rules.hpp"), but the source root itself is on no
# target's include path: that would let any code include any header, the
# builder the maker's settings as easily as its own files. Instead each
# library names what it exports and gets a folder of its own under
# <build>/exports holding a link to each; that folder is its public include
# directory. Code can then include a header only if it links, directly or
# through PUBLIC links, the library that exports it.
set(VELLMARK_EXPORTS_DIR ${CMAKE_BINARY_DIR}/exports)
# Made afresh at each configure, so a link dropped from an export is gone.
# The links are removed, never followed.
file(REMOVE_RECURSE ${VELLMARK_EXPORTS_DIR})

# vellmark_export_headers(<target> [BASE <folder>] PATHS <path>...)
# Each <path> is a folder or a header below BASE (the source root when not
# given; a relative BASE is taken from the source root). The target and its
# users include it as "<path>/..." or "<path>". A folder that several
# libraries share is exported header by header, each library its own.
function(vellmark_export_headers target)
  cmake_parse_arguments(ARG "" "BASE" "PATHS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_PATHS)
    message(FATAL_ERROR "vellmark_export_headers(${target} [BASE <folder>] PATHS <path>...): bad arguments")
  endif()
  set(base ${CMAKE_SOURCE_DIR})
  if(ARG_BASE)
    cmake_path(ABSOLUTE_PATH ARG_BASE BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE base)
  endif()
  set(dir ${VELLMARK_EXPORTS_DIR}/${target})
  foreach(path IN LISTS ARG_PATHS)
    if(NOT EXISTS ${base}/${path})
      message(FATAL_ERROR "vellmark_export_headers(${target}): ${base}/${path} does not exist")
    endif()
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${dir}/${parent})
    # No copy as a fallback: a copy would go stale when the header changes.
    file(CREATE_LINK ${base}/${path} ${dir}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()
