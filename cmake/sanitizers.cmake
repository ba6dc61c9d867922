# Instrumented builds. VELLMARK_SANITIZE (make test SANITIZE=1, build-sanitize/)
# builds our code with AddressSanitizer and UndefinedBehaviorSanitizer;
# system libraries stay as Debian ships them. VELLMARK_FUZZ (make fuzz,
# build-fuzz/, clang only) adds libFuzzer's coverage hooks and builds the
# targets under */fuzz/.
option(VELLMARK_SANITIZE "build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELLMARK_FUZZ "build the libFuzzer targets (needs clang)" OFF)

if(VELLMARK_SANITIZE OR VELLMARK_FUZZ)
  # Undefined behaviour stops the program instead of printing and going on,
  # so a test or a fuzz run cannot pass over it.
  #
  # The vptr check stays off: the web engine is built without type
  # information, and its objects released through libstdc++'s inline
  # shared-pointer code (compiled into ours) look like objects of no type.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
  # The instrumentation confuses GCC's flow analysis: it reports values in
  # libstdc++'s own std::function and std::regex as maybe uninitialised. The
  # release build keeps the warning as an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-error=maybe-uninitialized)
  endif()
endif()

if(VELLMARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELLMARK_FUZZ needs clang (libFuzzer); configure with CXX=clang++ CC=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzz_targets)
endif()

# vellmark_fuzz_target(<name> SOURCES <files> LIBRARIES <targets>): a libFuzzer
# program whose seed corpus is the folder corpus/<name> beside its source.
# Each one is listed in <build>/fuzz_targets.txt for scripts/fuzz.sh.
function(vellmark_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
  set_property(GLOBAL APPEND PROPERTY VELLMARK_FUZZ_LIST
    "${name} $<TARGET_FILE:${name}> ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(vellmark_write_fuzz_list)
  if(NOT VELLMARK_FUZZ)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY VELLMARK_FUZZ_LIST)
  list(JOIN entries "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${content}\n")
endfunction()
