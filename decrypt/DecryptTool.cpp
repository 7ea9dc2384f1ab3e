/*
 * Runs the decrypt command. It checks the argument count, cuts the key to kDecryptMaxKeyChars and
 * hands the input, key and optional output name to C_EncryptNewPC1::DecryptFile. It then prints
 * one message for each error code and returns that code. requested keeps the name the user gave,
 * while output may be filled in by DecryptFile. This lets TargetError tell an existing file the
 * tool chose apart from one the user named.
 */
#include "DecryptTool.h"

#include "common/CUString.h"
#include "common/EncryptNewPC1.h"

#include <filesystem>

namespace {

// Why the plain file was not written; `output` is where it was to go ("" when no name was known).
std::string TargetError(const std::string& input, const std::string& requested, const std::string& output) {
    std::error_code ec;
    if (output.empty()) return StringFormat("Encrypted file '%s' names no output file; give one", input.c_str());
    // Only a name the tool chose that already exists, even as a dangling link, is reported this
    // way; a name the user gave falls through.
    if (output != requested && std::filesystem::exists(std::filesystem::symlink_status(output, ec)))
        return StringFormat("Output file '%s' exists already; name it as the output file to replace it",
                            output.c_str());
    // When either path is missing, equivalent sets ec and gives false, so the plain create failure
    // follows.
    if (std::filesystem::equivalent(input, output, ec))
        return StringFormat("Output file '%s' is the encrypted file itself", output.c_str());
    return StringFormat("Create file '%s' failed", output.c_str());
}

}  // namespace

int RunDecryptTool(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty() || args.size() > 3) {
        out << "Usage: Decrypt <input file> <key> [output file]\n";
        return 1;
    }
    const std::string& input = args[0];
    std::string key = args.size() >= 2 ? args[1].substr(0, kDecryptMaxKeyChars) : std::string();
    std::string output = args.size() == 3 ? args[2] : std::string();

    const std::string requested = output;
    C_EncryptNewPC1 cipher;
    // With one argument the key is null rather than an empty string.
    int result = cipher.DecryptFile(input.c_str(), output, args.size() >= 2 ? key.c_str() : nullptr, nullptr);
    switch (result) {
    case ENC_OK: break;
    case ENC_SOURCE_OPEN: out << StringFormat("Open file '%s' failed !!\n", input.c_str()); break;
    case ENC_WRONG_KEY: out << "Incorrect encrypt key !!\n"; break;
    case ENC_BAD_HEADER: out << StringFormat("Encrypted file '%s' format error !!\n", input.c_str()); break;
    case ENC_TARGET_CREATE: out << TargetError(input, requested, output) << " !!\n"; break;
    case ENC_KEY_UNUSABLE: out << cipher.KeyError() << " !!\n"; break;
    // Codes not listed print nothing but are still returned.
    default: break;
    }
    return result;
}
