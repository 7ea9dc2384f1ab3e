// Arbitrary bytes as the body of an ".ir" protocol file: the reading must neither crash nor hang,
// and the protocol must then normalise, adapt to and check an options record. The reading refuses
// nothing (what it cannot read keeps its default): the report says whether anything the protocol
// answers changed, measured against a protocol read from an empty section.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/CUIniFile.h"
#include "converter/IRProtocol.h"
#include "converter/QxIROptionsExInfoMgr.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

// Everything the protocol answers about what it read, as one row of numbers and one of names.
struct S_Answers {
    std::vector<int64_t> numbers;
    std::vector<std::string> names;
    bool operator==(const S_Answers&) const = default;
};

S_Answers AnswersOf(C_IRProtocol& protocol) {
    S_Answers a;
    a.numbers = {protocol.GetProtocolNumber(), protocol.GetImplementation(), protocol.IsBitFormatEditable(),
                 protocol.GetEncodingKind(), protocol.SupportsCustomer(1)};
    a.names.push_back(protocol.GetName());
    for (int category = 0; category < C_IRProtocol::kCategoryCount; ++category) {
        const uint16_t count = protocol.GetValueCount(category);
        a.numbers.push_back(count);
        a.numbers.push_back(protocol.GetDefaultIndex(category));
        for (uint16_t i = 0; i < count; ++i) {
            C_CUString name;
            a.numbers.push_back(protocol.GetValue(category, i, &name));
            a.names.push_back(name);
        }
    }
    for (int part = 0; part < 4; ++part) {
        int32_t carry = 0, nonCarry = 0;
        protocol.GetDefaultBitFormat(part, &carry, &nonCarry);
        a.numbers.insert(a.numbers.end(), {carry, nonCarry});
    }
    for (int kind = 0; kind < C_IRProtocol::kPinKindCount; ++kind) {
        const uint16_t count = protocol.GetPinCount(kind);
        a.numbers.push_back(count);
        for (uint16_t i = 0; i < count; ++i) {
            int32_t port = 0, pin = 0;
            C_CUString name;
            protocol.GetPin(kind, i, &port, &pin, &name);
            a.numbers.insert(a.numbers.end(), {port, pin});
            a.names.push_back(name);
        }
    }
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    C_CUIniFile ini("/nonexistent/fuzz/p.ir");
    ini.LoadText("[IRProtocol]\n" + std::string(reinterpret_cast<const char*>(data), size));
    C_IRProtocol protocol("/nonexistent/fuzz/");
    protocol.LoadFromIni(ini);
    if (fuzz_report::Enabled()) {
        C_CUIniFile empty("/nonexistent/fuzz/p.ir");
        empty.LoadText("[IRProtocol]\n");
        C_IRProtocol defaults("/nonexistent/fuzz/");
        defaults.LoadFromIni(empty);
        const bool same = AnswersOf(protocol) == AnswersOf(defaults);
        fuzz_report::Report(same ? "read: defaults kept" : "read: values changed");
    }

    S_IROptionsEx options;
    InitIROptions(options);
    for (int32_t clock : {0, 16384000, -1}) {
        options.transceiver = clock & 3;
        protocol.AdaptToOptions(clock, &options);
        protocol.NormalizeOptions(&options, 1);
        protocol.CheckOptions(clock, &options);
    }
    int32_t port = 0, pin = 0;
    for (int kind = 0; kind < 3; ++kind) protocol.GetDefaultPin(kind, &port, &pin, nullptr);
    return 0;
}
