#include "ConvertResource.h"

#include "common/CUMessage.h"

namespace {

constexpr size_t kMaxPathBytes = 4096;
constexpr uint16_t kMelodyFormatCode = 2048;
constexpr int kMelodyFormat = 9;
constexpr int kQxvFormat = 64;
constexpr float kQxvDefaultBitRate = 0.8f;

struct S_FormatExtension {
    int format;
    const char* extension;
};

// Job formats that the converter converts, with the extension of their output.
constexpr S_FormatExtension kFormatExtensions[] = {
    {2, ".lp8"},  {8, ".lp8"},  {21, ".lp8"}, {39, ".lp8"}, {5, ".md4"},  {6, ".md4"},  {15, ".md4"},
    {17, ".md4"}, {19, ".md4"}, {20, ".md4"}, {24, ".md4"}, {41, ".md4"}, {42, ".md4"}, {47, ".md4"},
    {9, ".bin"},  {30, ".p16"}, {40, ".p16"}, {45, ".evo"}, {61, ".qxs"}, {62, ".qxo"}, {67, ".qxo"},
    {63, ".qxl"}, {65, ".ima"}, {66, ".qxos"}, {68, ".qxa"},
};

struct S_QxvRate {
    float low;
    float high;
    const char* extension;
};

constexpr S_QxvRate kQxvRates[] = {
    {0.299f, 0.301f, ".qxv"},
    {0.699f, 0.701f, ".qxv53"},
    {0.799f, 0.801f, ".qxv63"},
};

size_t NameStart(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::string ResourceFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string ResourceBaseName(const std::string& path) {
    std::string name = ResourceFileName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string FolderOfPath(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string OutputExtensionForFormat(int format, float bitRate, bool* converted) {
    if (converted) *converted = true;
    if (format == kQxvFormat) {
        const float rate = bitRate == 0.0f ? kQxvDefaultBitRate : bitRate;
        for (const S_QxvRate& r : kQxvRates) {
            if (rate >= r.low && rate <= r.high) return r.extension;
        }
        return "";
    }
    for (const S_FormatExtension& entry : kFormatExtensions) {
        if (entry.format == format) return entry.extension;
    }
    if (converted) *converted = false;
    return ".bin";
}

int ConvertResource(platform::WindowHandle window, const std::string& outputFolder, C_MergeROMLocator*,
                    C_PrjStatResInfo* record, std::string& outputPath, uint16_t& formatCode) {
    const std::string resource = record->GetName();
    const int format = record->GetFormat();
    bool converted = false;
    const std::string extension =
        OutputExtensionForFormat(format, record->GetConvertParams()->bitRate, &converted);

    const std::string path = outputFolder + "Audio_" + UpperAscii(ResourceBaseName(resource)) + extension;
    if (path.size() >= kMaxPathBytes) {
        outputPath.clear();
        const std::string text = "Output path is too long: " + path.substr(0, 200) + "...";
        OutputCUMessage(window, 3, text.c_str(), nullptr, 0);
        return 0;
    }
    outputPath = path;
    if (!converted) return 1;

    const std::string fileName = ResourceFileName(resource);
    if (format == kMelodyFormat) {
        formatCode = kMelodyFormatCode;
        const std::string text = "Convert " + fileName + " to IMF format Fail!!!";
        OutputCUMessage(window, 3, text.c_str(), nullptr, 0);
        return 0;
    }
    const std::string text = "Convert " + fileName + " to target format Fail!!!";
    OutputCUMessage(window, 3, text.c_str(), nullptr, 0);
    return 0;
}
