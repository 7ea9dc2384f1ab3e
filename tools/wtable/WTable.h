// wtable: the wave-table plug-in's file roads from the command line.
//
//   wtable to-idt TABLE.json OUT.idt     the .idt text of a JSON table (shipped template)
//   wtable wavinfo FILE.wav              what the preview reads of a WAV file, with the parser's log
//   wtable encoding FILE                 the text encoding kind of a file
//   wtable from-idt IN.idt OUT.json      a .idt read through Idtload.so (of the delivery folder)
//   wtable import-twp PROJ.twp TABLE.json [--replace]
//                                        the table a tool project names, appended to (or replacing)
//                                        TABLE.json (a missing TABLE.json counts as an empty table)
//
// Exit 0 on success, 1 when the road failed, 2 for a bad command line.
#pragma once

int RunWTable(int argc, char** argv);
