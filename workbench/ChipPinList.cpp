/*
 * Finds a chip's output pins in a numbered profile-file layout and fills the parallel lists of a
 * ChipPinList. ReadChipPinInfo walks series, item-list and item sections with WalkNumbered to find
 * the chip by exact name, then follows its program-info section. It parses each OutputPinPort
 * entry with ParsePinList and appends one pin per number of the entry's range. Each failure shows
 * an error box and returns 0. Append keeps count, the three value lists and namePointers at the
 * same length.
 */
#include "ChipPinList.h"

#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Values are read as into the component's fixed buffers.
constexpr size_t kValueChars = 1024;

void ShowPinError(const QString& text, const char* caption) {
    platform::ShowMessageBox(nullptr, text.toStdString(), caption, platform::MB_OK | platform::MB_ICONERROR);
}

QString PortMessage(const char* form, const QString& path, const QString& chip, const QString& value) {
    return QString::fromUtf8(form).arg(path, chip, value);
}

// Walks "<prefix>1", "<prefix>2", ... of a section until an empty value; stops early when the
// visitor answers false.
template <typename Visit>
void WalkNumbered(const C_ProfileFile& file, const std::string& section, const char* prefix, Visit visit) {
    for (int i = 1;; ++i) {
        const std::string key = prefix + std::to_string(i);
        // Keys run from 1, and the first empty value ends the walk, so a gap in the numbering
        // hides every later key.
        const std::string value = file.GetString(section.c_str(), key.c_str(), "", kValueChars);
        if (value.empty() || !visit(value)) return;
    }
}

}  // namespace

void ChipPinList::Clear() {
    portIndices.clear();
    localPins.clear();
    pinNames.clear();
    namePointers.clear();
    count = 0;
}

void ChipPinList::Append(int portIndex, int localPin, int globalPin) {
    portIndices.push_back(portIndex);
    localPins.push_back(localPin);
    pinNames.push_back("OUT" + std::to_string(globalPin));
    // Growing pinNames may move the characters of short names: point at them afresh.
    namePointers.clear();
    for (const std::string& name : pinNames) namePointers.push_back(name.c_str());
    ++count;
}

int ParsePinList(const QString& text, QString* name, int* localFirst, int* localLast, int* globalFirst,
                 int* globalLast) {
    const QStringList parts = text.split(QLatin1Char(','));
    int* numbers[] = {localFirst, localLast, globalFirst, globalLast};
    // Only the first five parts are stored, and with more or fewer parts the result is 0. Outputs
    // that a short text does not reach keep the caller's values.
    for (qsizetype i = 0; i < parts.size() && i < 5; ++i) {
        const QString part = parts[i].trimmed();
        if (i == 0) {
            if (name) *name = part;
        } else if (int* out = numbers[i - 1]) {
            bool ok = false;
            const int value = part.toInt(&ok, 10);
            *out = ok ? value : 0;
        }
    }
    return parts.size() == 5 ? 1 : 0;
}

int ReadChipPinInfo(const QString& programFolder, const QString& chip, ChipPinList* list) {
    // The list is cleared first, so pins of an earlier call never mix with this one.
    list->Clear();
    const QString path = programFolder + QStringLiteral("/Chipdex.cfg");
    if (!QFileInfo::exists(path)) {
        ShowPinError(QStringLiteral("Path doesn't exit.\r\nPath:\"%1\"").arg(path), "Path doesn't exist");
        return 0;
    }
    C_ProfileFile file;
    file.Load(path.toStdString());
    const std::string chipName = chip.toStdString();
    bool found = false;
    WalkNumbered(file, "Chip_Info", "ChipSeries", [&](const std::string& series) {
        WalkNumbered(file, series, "ChipItemList", [&](const std::string& itemList) {
            if (found) return true;  // the walk goes on to the end without comparing
            WalkNumbered(file, itemList, "ChipItem", [&](const std::string& item) {
                // The innermost walk stops at the chip. The outer walks still run to their ends,
                // and the flag keeps later lists from being searched.
                found = item == chipName;
                return !found;
            });
            return true;
        });
        return true;
    });
    if (!found) {
        ShowPinError(QStringLiteral("Cn't find chip item [%1] on file [%2]").arg(chip, path), "ChipItem doesn't exist");
        return 0;
    }
    // The chip's own name is the section that holds its ChipItemProgramInfoSection key.
    const std::string programSection = file.GetString(chipName.c_str(), "ChipItemProgramInfoSection", "", kValueChars);
    if (programSection.empty()) {
        ShowPinError(QStringLiteral("Can't find section [ChipItemProgramInfoSection] for chip item [%1] on file [%2]")
                         .arg(chip, path),
                     "Property doesn't exist");
        return 0;
    }
    int port = 0;
    int result = 1;
    WalkNumbered(file, programSection, "OutputPinPort", [&](const std::string& text) {
        const QString value = QString::fromStdString(text);
        QString name;
        int localFirst = 0, localLast = 0, globalFirst = 0, globalLast = 0;
        if (!ParsePinList(value, &name, &localFirst, &localLast, &globalFirst, &globalLast)) {
            ShowPinError(PortMessage("Extract Output Pin Information Fail\r\nFile:%1\r\nChip:%2\r\nInformation:%3\r\n",
                                     path, chip, value),
                         "Property doesn't exist");
            result = 0;
            return false;
        }
        // A backward or huge range would have the loop below run away.
        const auto rangeOk = [](int first, int last) {
            // An accepted span has last - first from 0 to kMaxPortPins - 1, so at most 256 pins.
            // Subtracting in long long keeps extreme int values from overflowing.
            return last >= first && static_cast<long long>(last) - first < kMaxPortPins;
        };
        if (!rangeOk(localFirst, localLast) || !rangeOk(globalFirst, globalLast)) {
            ShowPinError(PortMessage("Output pin range is invalid.\r\nFile:%1\r\nChip:%2\r\nInformation:%3\r\n", path,
                                     chip, value),
                         "Property Invalid");
            result = 0;
            return false;
        }
        // Both ranges must have the same length, because local and global numbers advance together
        // in the loop below.
        if (localLast - localFirst != globalLast - globalFirst) {
            ShowPinError(PortMessage("Local pin count is not equal to gloal pin count.\r\nFile:%1\r\nChip:%2\r\n"
                                     "Information:%3\r\n",
                                     path, chip, value),
                         "Property Invalid");
            result = 0;
            return false;
        }
        // For "PA, 1, 8, 1, 8" as the first port, this appends eight pins with port index 0, local
        // pins 1 to 8 and names OUT1 to OUT8.
        for (int i = 0; i <= localLast - localFirst; ++i) list->Append(port, localFirst + i, globalFirst + i);
        // Ports are numbered by accepted entries, starting with 0 for OutputPinPort1.
        ++port;
        return true;
    });
    return result;
}
