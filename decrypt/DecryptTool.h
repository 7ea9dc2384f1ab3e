// The decrypt program: "Decrypt <input file> <key> [output file]" deciphers one enciphered file
// with C_EncryptNewPC1. Without a key only a file enciphered without a key list is deciphered
// (under the cipher's default key); without an output the file goes to the input's folder under
// the name stored in its header (old ".wif" form: the input path with ".wmd", whatever output was
// asked for). Only a file named as the output is ever replaced: when the name made from the
// header or the input names a file that exists, nothing is written and the run ends with 2.
//
// Exit codes: 0 deciphered; 1 wrong number of arguments (usage printed) or the input cannot be
// opened; 2 the output cannot be created or written, or would replace a file that was not named;
// 4 the key is not one of the file's keys (or no key for a file that has keys); 6 the input is
// not an enciphered file; 7 the cipher's key setting (Cipher.ini beside the program) is missing.
// Every failure prints one line saying why. Keys are never printed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Longest key taken from the command line; longer keys are cut there.
constexpr size_t kDecryptMaxKeyChars = 32;

// Runs the program on its arguments (without the program name), printing to out; answers the
// exit code.
int RunDecryptTool(const std::vector<std::string>& args, std::ostream& out);
