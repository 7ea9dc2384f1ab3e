# add_grammar(TARGET SCANNER PARSER): the scanner SCANNER.l (flex) and the parser PARSER.y (bison) of
# the calling folder, generated into its build folder at build time and compiled into TARGET. The
# generated headers (PARSER.tab.h with the token numbers, SCANNER.lex.h) are on TARGET's include path. Generated
# code is not ours to fix: its warnings are silenced on those files only.
find_package(BISON 3.6 REQUIRED)
find_package(FLEX 2.6 REQUIRED)

function(add_grammar target scanner parser)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${out})
  bison_target(${parser}_parser ${CMAKE_CURRENT_SOURCE_DIR}/${parser}.y ${out}/${parser}.tab.cpp
    DEFINES_FILE ${out}/${parser}.tab.h COMPILE_FLAGS "-Wall -Wno-yacc")
  flex_target(${scanner}_scanner ${CMAKE_CURRENT_SOURCE_DIR}/${scanner}.l ${out}/${scanner}.lex.cpp
    DEFINES_FILE ${out}/${scanner}.lex.h)
  add_flex_bison_dependency(${scanner}_scanner ${parser}_parser)
  set(generated ${BISON_${parser}_parser_OUTPUT_SOURCE} ${FLEX_${scanner}_scanner_OUTPUTS})
  target_sources(${target} PRIVATE ${generated})
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS "-w")
  target_include_directories(${target} PUBLIC ${out})
endfunction()
