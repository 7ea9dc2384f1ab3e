# Small helpers so a folder's CMakeLists.txt stays a few lines long.

# add_folder_library(NAME [RECURSE] [LINK libs...] [EXCLUDE files...] [SEPARATE files...]): a
# static, position-independent library made of every .cpp directly in the calling folder (with
# RECURSE, in its sub-folders too; new files are picked up without editing this). Its users include
# its headers from the source root ("folder/X.h"), the one include folder a library exports, so that
# tools/layers/check-layers.sh sees every include of another folder. With UNITY_LIBRARIES (the sanitizer tree) the files compile in
# batches, one translation unit a batch, so a file-local name (unnamed namespace, static) that two
# files of the folder both define clashes there, and a file's `using namespace` or unpaired
# diagnostic pragma reaches the files after it: SEPARATE names the files compiled on their own.
function(add_folder_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "LINK;EXCLUDE;SEPARATE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(NOT srcs)
    # A folder of headers only (for now).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(UNITY_LIBRARIES)
    # The headers a batch shares are parsed, and the inline code they instantiate is compiled,
    # once a batch instead of once a file: about half the CPU time of a library.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(file IN LISTS ARG_SEPARATE)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        message(FATAL_ERROR "add_folder_library(${name}): SEPARATE ${file} is not in ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
      set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# add_qt_folder_library(NAME [RECURSE] [LINK libs...] [EXCLUDE files...] [SEPARATE files...]):
# add_folder_library for folders with Qt classes: moc runs on their headers and rcc on the folder's
# .qrc files. The files batch as in add_folder_library; the generated moc and resource files
# compile on their own.
function(add_qt_folder_library name)
  add_folder_library(${name} ${ARGN})
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  file(GLOB qrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(qrcs)
    target_sources(${name} PRIVATE ${qrcs})
  endif()
endfunction()

# add_shared_deliverable(NAME SOURCES ... EXPORTS sym... [LINK libs...] [SUBDIR dir]):
# a shared object "NAME.so" (no lib prefix) whose dynamic symbols are exactly EXPORTS. Code is
# compiled with hidden visibility, so each export is also marked PLATFORM_EXPORT (platform/Export.h).
function(add_shared_deliverable name)
  cmake_parse_arguments(ARG "" "SUBDIR" "SOURCES;EXPORTS;LINK" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  list(JOIN ARG_EXPORTS "; " syms)
  if(syms)
    set(syms "${syms};")
  endif()
  # Written only when it changes: a configure that rewrote it would relink the object and all after it.
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: @syms@ local: *; };\n" @ONLY)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}")
  # clang keeps its sanitizer runtimes in the program, so a sanitized shared object has undefined
  # references until it is loaded; everywhere else an unresolved symbol is a link error.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (SANITIZE OR BUILD_FUZZ)))
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  if(ARG_SUBDIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${DELIVERY_DIR}/${ARG_SUBDIR})
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()
endfunction()

# add_test_batches(OUT TARGET SEPARATE files... SOURCES files...): with UNITY_LIBRARIES (the
# sanitizer tree), the test files in SOURCES compiled in batches of TEST_BATCH_SIZE, one generated
# translation unit a batch (GoogleTest's and the standard library's templates are instantiated once
# a batch instead of once a file: about half a test file's cost). Each file is included with
# TESTING_SUPPORT_TEST_FILE set to its own name (tests/support/test_support.h). Files named in
# SEPARATE (by file name) compile alone. OUT is what the target compiles. A file-local name that
# two files of a batch both define (unnamed namespace, static) is a compile error there: rename it
# (or give the file's unnamed namespace a name of its own) rather than keep the file apart.
function(add_test_batches out target)
  cmake_parse_arguments(ARG "" "" "SEPARATE;SOURCES" ${ARGN})
  if(NOT UNITY_LIBRARIES OR TEST_BATCH_SIZE LESS 2)
    set(${out} ${ARG_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(alone)
  set(batched)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(name ${src} NAME)
    if(name IN_LIST ARG_SEPARATE)
      list(APPEND alone ${src})
    else()
      list(APPEND batched ${src})
    endif()
  endforeach()
  foreach(name IN LISTS ARG_SEPARATE)
    if(NOT ARG_SOURCES MATCHES "/${name}(;|$)")
      message(FATAL_ERROR "${target}: SEPARATE ${name} is not one of its test files")
    endif()
  endforeach()
  list(SORT batched)
  set(files ${alone})
  set(index 0)
  set(count 0)
  set(text "")
  foreach(src IN LISTS batched)
    get_filename_component(name ${src} NAME)
    string(APPEND text "#define TESTING_SUPPORT_TEST_FILE \"${name}\"\n#include \"${src}\"\n#undef TESTING_SUPPORT_TEST_FILE\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL TEST_BATCH_SIZE)
      _write_test_batch(file ${target} ${index} "${text}")
      list(APPEND files ${file})
      math(EXPR index "${index} + 1")
      set(count 0)
      set(text "")
    endif()
  endforeach()
  if(count GREATER 0)
    _write_test_batch(file ${target} ${index} "${text}")
    list(APPEND files ${file})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The batch file INDEX of TARGET with TEXT, rewritten only when TEXT changed (no needless rebuild).
function(_write_test_batch out target index text)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/test_batches/${target}_${index}.cpp)
  # Each included file is a main file of its own: GCC's warning about a type with linkage based on a
  # type of an unnamed namespace (a TEST_F fixture) holds for headers, not for them.
  set(text "// Generated by add_test_batches (cmake/Helpers.cmake): do not edit.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"
#endif
${text}")
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      set(${out} ${file} PARENT_SCOPE)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# add_folder_tests([RECURSE] LINK libs... [DEPENDS targets...] [EXCLUDE files...] [SEPARATE files...]):
# one test program for the calling folder, <folder>_tests (in FOLDER_TESTS for the caller), made of
# its *_test.cpp and *_helpers.cpp files (with RECURSE, those of its sub-folders too, which mirror
# a library's sub-folders: one program and the folder's test names all the same); each *_test.cpp stays a CTest test of its own,
# <folder>_<file>, that runs the program on that file's cases only (--test-file, see
# tests/support/folder_main.cpp). One link per folder instead of one per file is most of what the
# sanitizer build saves; the test files compile in batches there (add_test_batches, SEPARATE).
# Tests know where the built programs, the source tree and the shared test data are. EXCLUDE leaves
# out the files a folder builds its own way.
function(add_folder_tests)
  cmake_parse_arguments(ARG "RECURSE" "" "LINK;DEPENDS;EXCLUDE;SEPARATE" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  file(${glob} helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_helpers.cpp)
  set(exe ${prefix}_tests)
  set(FOLDER_TESTS ${exe} PARENT_SCOPE)
  if(NOT srcs)
    return()
  endif()
  add_test_batches(compiled ${exe} SEPARATE ${ARG_SEPARATE} SOURCES ${srcs})
  add_executable(${exe} ${compiled} ${helpers})
  target_link_libraries(${exe} PRIVATE ${ARG_LINK} test_folder_main)
  compile_as_test_program(${exe})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_DEPENDS)
    add_dependencies(${exe} ${ARG_DEPENDS})
  endif()
  foreach(src IN LISTS srcs)
    get_filename_component(name ${src} NAME)
    get_filename_component(stem ${src} NAME_WE)
    add_test(NAME ${prefix}_${stem} COMMAND ${exe} --test-file=${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Each test keeps user settings (preferences, page layouts) in a configuration folder of its
    # own: never the user's, never shared with a test running beside it.
    set_property(TEST ${prefix}_${stem} APPEND PROPERTY ENVIRONMENT
      "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config/${prefix}_${stem}")
    pin_test_host(${prefix}_${stem})
  endforeach()
endfunction()

# pin_test_host(TEST): the test runs with the fonts, Qt style, scale and locale every test has
# (TEST_HOST_ENVIRONMENT and TEST_HOST_UNSET, set in tests/CMakeLists.txt), not the machine's, and
# with the leak suppressions of system libraries (TEST_HOST_MODIFICATION).
function(pin_test_host test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${TEST_HOST_ENVIRONMENT})
  foreach(name IN LISTS TEST_HOST_UNSET)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${name}=unset:)
  endforeach()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${TEST_HOST_MODIFICATION})
endfunction()

# The desktop checks need Xvfb and xauth (tests/support/xvfb-session.sh starts a server a check).
find_program(XVFB Xvfb)
find_program(XAUTH xauth)
if(XVFB AND XAUTH)
  set(XVFB_SESSION_READY TRUE)
else()
  set(XVFB_SESSION_READY FALSE)
endif()

# add_xvfb_test(FILE [SCREEN WxH] [LINK libs...] [DEPENDS targets...] [DEFINES defs...]
#               [ENVIRONMENT vars...]): a desktop check that needs a real X server. Every such file
# is compiled into one program, xvfb_tests (it links the whole workbench once, not once a check);
# the CTest test <folder>_<file> runs it on an X server of its own (tests/support/xvfb-session.sh)
# with the xcb platform on that file's cases only, with the screen's size (1280x900 when not given)
# and the environment given. The caller registers it only when XVFB_SESSION_READY is true.
# Screenshots go to SCREENSHOT_DIR.
function(add_xvfb_test file)
  cmake_parse_arguments(ARG "" "SCREEN" "LINK;DEPENDS;DEFINES;ENVIRONMENT" ${ARGN})
  set(exe xvfb_tests)
  get_filename_component(src ${file} ABSOLUTE)
  get_filename_component(name ${src} NAME)
  get_filename_component(stem ${src} NAME_WE)
  # --test-file selects by file name: two checks of the same name would run each other's cases.
  get_property(names GLOBAL PROPERTY XVFB_TEST_FILES)
  if(name IN_LIST names)
    message(FATAL_ERROR "add_xvfb_test: a desktop check named ${name} exists already")
  endif()
  set_property(GLOBAL APPEND PROPERTY XVFB_TEST_FILES ${name})
  if(NOT TARGET ${exe})
    # The files are added once every check is known (_add_xvfb_sources), in batches where possible.
    add_executable(${exe})
    target_link_libraries(${exe} PRIVATE Qt6::Widgets Qt6::Test test_folder_main)
    target_compile_definitions(${exe} PRIVATE SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    compile_as_test_program(${exe})
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _add_xvfb_sources)
  endif()
  set_property(GLOBAL APPEND PROPERTY XVFB_TEST_SOURCES ${src})
  if(ARG_LINK)
    target_link_libraries(${exe} PRIVATE ${ARG_LINK})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${exe} ${ARG_DEPENDS})
  endif()
  if(ARG_DEFINES)
    # A file with definitions of its own compiles alone.
    set_source_files_properties(${src} TARGET_DIRECTORY ${exe} PROPERTIES COMPILE_DEFINITIONS "${ARG_DEFINES}")
    set_property(GLOBAL APPEND PROPERTY XVFB_TEST_SEPARATE ${name})
  endif()
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1280x900)
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  add_test(NAME ${prefix}_${stem}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/xvfb-session.sh ${ARG_SCREEN}x24 $<TARGET_FILE:${exe}> --test-file=${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Each check has a server of its own. In the suite they still run one at a time, as each starts
  # whole workbenches: ./test.sh gives ctest tests/support/ctest-resources.json, which has a single
  # desktop. Without that file ctest runs them side by side, as .ci/run does once more after the
  # suite, so that a check which passes only when it runs alone fails there.
  set_tests_properties(${prefix}_${stem} PROPERTIES LABELS xvfb ENVIRONMENT "QT_QPA_PLATFORM=xcb"
    RESOURCE_GROUPS desktop:1)
  if(ARG_ENVIRONMENT)
    set_property(TEST ${prefix}_${stem} APPEND PROPERTY ENVIRONMENT ${ARG_ENVIRONMENT})
  endif()
  # Settings (looks, layouts, recent projects) in a folder of the check's own, never the user's.
  set_property(TEST ${prefix}_${stem} APPEND PROPERTY ENVIRONMENT
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/tests/config/${prefix}_${stem}")
  pin_test_host(${prefix}_${stem})
endfunction()

# The desktop checks' files, given to xvfb_tests at the end of the configuration.
function(_add_xvfb_sources)
  get_property(srcs GLOBAL PROPERTY XVFB_TEST_SOURCES)
  get_property(separate GLOBAL PROPERTY XVFB_TEST_SEPARATE)
  add_test_batches(compiled xvfb_tests SEPARATE ${separate} SOURCES ${srcs})
  target_sources(xvfb_tests PRIVATE ${compiled})
endfunction()

# compile_as_test_program(TARGET): how every test program compiles. In the sanitizer tree (Debug)
# the test files themselves are not optimised: half the compile time of a test file goes into
# optimising its gtest macros, and what the tests run (the libraries) keeps its -Og and
# every sanitizer check. A test program takes GoogleTest and, when it links QtCore, Qt's core
# headers precompiled once by the donor programs of tests/CMakeLists.txt, rather than parsing them
# in each of its files; the donors compile the same way, since GCC takes a precompiled header only
# under the same code flags.
function(compile_as_test_program target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  pch_ccache(${target})
  if(NOT TARGET test_pch_gtest OR target MATCHES "^test_pch_")
    return()
  endif()
  links_qt_core(qt ${target})
  if(qt)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM test_pch_qt)
  else()
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM test_pch_gtest)
  endif()
endfunction()

# pch_ccache(TARGET): ccache caches the compilations of a target that makes or takes a precompiled
# header only when told the header's macros and times may be taken as they are.
function(pch_ccache target)
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# links_qt_core(OUT TARGET): OUT is TRUE when TARGET compiles with QtCore's usage requirements,
# through its own links or those its libraries pass on.
function(links_qt_core out target)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen)
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    if(item STREQUAL "Qt6::Core")
      set(found TRUE)
      break()
    endif()
    if(item IN_LIST seen OR NOT TARGET ${item} OR item MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND queue ${more})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# add_bench(NAME SOURCES ... LINK ...): a Google Benchmark program in build/bench.
function(add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# add_fuzz_target(NAME SOURCES ... LINK ...): a libFuzzer program, only in clang builds with BUILD_FUZZ.
function(add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(NOT BUILD_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
