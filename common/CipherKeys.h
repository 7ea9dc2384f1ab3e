// The cipher's keys, kept out of the code in "Cipher.ini" beside the programs:
//
//   [Keys]
//   Default=...    the cipher's 13-character default key (headers, data without a key list)
//   Settings=...   the 8-character key of enciphered settings files and sample previews
//   LedChunk=...   the 15-character key of the LED/PWM chunks of light-curve wave files
//
// Every caller goes through GetCipherKey; the file is read once and the values kept. A missing
// file or key is an error that the caller reports; there is no built-in fallback. Keys are
// never logged or printed, and the error texts below name only the file and the key's name.
//
//   std::string key, error;
//   if (!GetCipherKey(E_CipherKey::Settings, key, &error)) { report(error); return 0; }
#pragma once

#include <string>

enum class E_CipherKey { Default, Settings, LedChunk };

// Fetches one key. False when "Cipher.ini" or the key is missing (key left empty); the error
// text, when asked for, says which file and which key name.
bool GetCipherKey(E_CipherKey which, std::string& key, std::string* error = nullptr);

// The folder searched for "Cipher.ini": by default the folder of the module (program or shared
// object) that holds this code. Tests, whose programs live elsewhere, point it at the delivery
// folder or at a folder of their own; an empty folder restores the default. Forgets what was read.
void SetCipherKeyFolder(const std::string& folder);

// Full path of the "Cipher.ini" that GetCipherKey reads.
std::string CipherKeyFilePath();

// The key's name in the file ("Default", "Settings", "LedChunk").
const char* CipherKeyName(E_CipherKey which);
