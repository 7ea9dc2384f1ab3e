# add_grammar(TARGET NAME): the scanner NAME.l (flex) and the parser NAME.y (bison) of the calling
# folder, generated into its build folder at build time and compiled into TARGET. The generated
# headers (NAME.tab.h with the token numbers, NAME.lex.h) are on TARGET's include path. Generated
# code is not ours to fix: its warnings are silenced on those files only.
find_package(BISON 3.6 REQUIRED)
find_package(FLEX 2.6 REQUIRED)

function(add_grammar target name)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${out})
  bison_target(${name}_parser ${CMAKE_CURRENT_SOURCE_DIR}/${name}.y ${out}/${name}.tab.cpp
    DEFINES_FILE ${out}/${name}.tab.h COMPILE_FLAGS "-Wall -Wno-yacc")
  flex_target(${name}_scanner ${CMAKE_CURRENT_SOURCE_DIR}/${name}.l ${out}/${name}.lex.cpp
    DEFINES_FILE ${out}/${name}.lex.h)
  add_flex_bison_dependency(${name}_scanner ${name}_parser)
  set(generated ${BISON_${name}_parser_OUTPUT_SOURCE} ${FLEX_${name}_scanner_OUTPUTS})
  target_sources(${target} PRIVATE ${generated})
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS "-w")
  target_include_directories(${target} PUBLIC ${out})
endfunction()
