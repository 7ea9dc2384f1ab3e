#include "DecryptTool.h"

#include "common/CUString.h"
#include "common/EncryptNewPC1.h"

int RunDecryptTool(const std::vector<std::string>& args, std::ostream& out) {
    if (args.empty() || args.size() > 3) {
        out << "Usage: Decrypt <input file> <key> [output file]\n";
        return 1;
    }
    const std::string& input = args[0];
    std::string key = args.size() >= 2 ? args[1].substr(0, kDecryptMaxKeyChars) : std::string();
    std::string output = args.size() == 3 ? args[2] : std::string();

    C_EncryptNewPC1 cipher;
    int result = cipher.DecryptFile(input.c_str(), output, args.size() >= 2 ? key.c_str() : nullptr, nullptr);
    switch (result) {
    case ENC_OK:
        break;
    case ENC_SOURCE_OPEN:
        out << StringFormat("Open file '%s' failed !!\n", input.c_str());
        break;
    case ENC_WRONG_KEY:
        out << "Incorrect encrypt key !!\n";
        break;
    case ENC_BAD_HEADER:
        out << StringFormat("Encrypted file '%s' format error !!\n", input.c_str());
        break;
    case ENC_KEY_UNUSABLE:
        out << cipher.KeyError() << " !!\n";
        break;
    default:
        break;
    }
    return result;
}
