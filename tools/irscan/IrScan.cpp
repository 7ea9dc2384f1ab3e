/*
 * Prints the IR protocols loaded from a folder for one customer id, with their value categories,
 * pins and default bit formats. Run checks the arguments, parses the customer id, loads the
 * protocol manager for it, optionally sets a chip, then hands each protocol to Print. Print walks
 * eight value categories, three pin kinds and four bit-format parts, marking defaults with "*".
 */
#include "IrScan.h"

#include "common/TextFunctions.h"
#include "converter/IRProtocol.h"

namespace irscan {

namespace {

constexpr const char* kUsage = "usage: irscan FOLDER [CUSTOMER [CHIP]]\n";

// Print labels category c with entry c, so this order pairs each label with the number given to
// GetValueCount and GetValue.
constexpr const char* kCategoryNames[] = {
    "CarrierFreq",  "TimerSelection",        "Modulation",     "DataBit",
    "ParityMethod", "CarrierTimerSelection", "TimerFrequency", "BitFormatDeviationPercentage"};
constexpr const char* kPinNames[] = {"TxPin", "RxPin", "IRWakeupPin"};
constexpr const char* kPartNames[] = {"Head", "Data0", "Data1", "Tailer"};

void Print(I_IRProtocol& p, std::ostream& out) {
    out << p.GetName() << " (Protocol_KDQ " << p.GetProtocolNumber() << ", Protocol_Implementation "
        << p.GetImplementation() << ") " << p.GetPath() << "\n";
    for (int c = 0; c < 8; ++c) {
        out << "  " << kCategoryNames[c] << ":";
        for (uint16_t i = 0; i < p.GetValueCount(c); ++i) {
            C_CUString name;
            int32_t value = p.GetValue(c, i, &name);
            // The default is the entry whose index equals GetDefaultIndex for the category.
            out << " " << (i == p.GetDefaultIndex(c) ? "*" : "") << name << "=" << value;
        }
        out << "\n";
    }
    for (int kind = 0; kind < 3; ++kind) {
        int32_t defaultPort = 0, defaultPin = 0;
        // Pins are starred by matching port and pin against the default, so none is starred when
        // GetDefaultPin returns 0, and equal entries are all starred.
        bool hasDefault = p.GetDefaultPin(kind, &defaultPort, &defaultPin, nullptr) != 0;
        out << "  " << kPinNames[kind] << ":";
        for (uint16_t i = 0; i < p.GetPinCount(kind); ++i) {
            int32_t port = 0, pin = 0;
            C_CUString name;
            p.GetPin(kind, i, &port, &pin, &name);
            bool isDefault = hasDefault && port == defaultPort && pin == defaultPin;
            out << " " << (isDefault ? "*" : "") << name << "=" << port << ":" << pin;
        }
        out << "\n";
    }
    out << "  BitFormat" << (p.IsBitFormatEditable() ? " (editable)" : "") << ":";
    for (int part = 0; part < 4; ++part) {
        int32_t on = 0, off = 0;
        p.GetDefaultBitFormat(part, &on, &off);
        out << " " << kPartNames[part] << "=" << on << "/" << off;
    }
    out << "\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // One to three arguments; anything else prints usage and returns 2.
    if (args.empty() || args.size() > 3) {
        err << kUsage;
        return 2;
    }
    int customer = 0;
    // The customer stays 0 without a second argument; "irscan DIR 12" loads customer 12.
    if (args.size() >= 2 && !ParseNumber(args[1].c_str(), customer)) {
        err << "irscan: customer id is not a number: " << args[1] << "\n" << kUsage;
        return 2;
    }
    C_IRProtocolInfoMgr protocols(args[0]);
    if (!protocols.Load(customer)) {
        err << "irscan: no .ir file in " << protocols.GetProgramFolder() << "IR\n";
        return 1;
    }
    // The chip is set only after Load succeeded, and only when a third argument is given.
    if (args.size() == 3) protocols.SetChip(args[2].c_str());
    out << protocols.GetCount() << " protocol(s) for customer " << customer << "\n";
    for (int i = 0; i < protocols.GetCount(); ++i) Print(*protocols.GetAt(static_cast<uint16_t>(i)), out);
    return 0;
}

}  // namespace irscan
