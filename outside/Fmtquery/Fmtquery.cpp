// Fmtquery: the format-information component. CreateInstance answers a service that knows the
// transform-codec formats of the job formats' table from one table below; the converter
// asks it only whether format 61 (QXS) takes the job's bit rate, which it does (1.2 to 3.0).
#include <iterator>
#include <vector>

#include "interfaces/FormatInfoService.h"
#include "platform/Export.h"

namespace {

// One row per format; minimum, maximum and standard are the lowest, highest and default bit rate
// that C_Format reports, and the IMA row has all three at zero with empty rate text.
struct S_FormatRow {
    int id;
    const char* name;
    const char* extension;
    int codec;
    float minimum, maximum, standard;
    const char* rates;  // the bit rates it takes, as text
};

// Every format reports these same three sample rates, indexes 0 to 2 in this order.
constexpr int kSampleRates[] = {8000, 12000, 16000};

// Rows are in table order, not id order: 66 comes before 65, so GetFormatId(4) is 66 and
// GetFormatId(5) is 65, and formats are best looked up by id.
constexpr S_FormatRow kFormats[] = {
    {61, "QXS", ".qxs", 47, 1.2f, 3.0f, 2.0f, "1.2 ~ 3.0"},
    {62, "QXO", ".qxo", 64, 0.5f, 2.0f, 1.0f, "0.5 ~ 2.0"},
    {63, "QXL", ".qxl", 80, 0.5f, 3.0f, 1.0f, "0.5 ~ 3.0"},
    {64, "QXV", ".qxv", 96, 0.3f, 0.8f, 0.8f, "0.3, 0.7, 0.8"},
    {66, "QXOS", ".qxos", 144, 1.0f, 3.0f, 2.0f, "1.0 ~ 3.0"},
    {65, "IMA", ".ima", 128, 0.0f, 0.0f, 0.0f, ""},
};

class C_Format final : public I_FmtqueryFormat {
public:
    explicit C_Format(const S_FormatRow& row) : row_(row) {}
    // Does nothing, because each format belongs to the service's formats_ and lives as long as it.
    void Release() override {}
    int GetId() override { return row_.id; }
    const char* GetName() override { return row_.name; }
    const char* GetExtension() override { return row_.extension; }
    int GetCodec() override { return row_.codec; }
    float GetMinBitRate() override { return row_.minimum; }
    float GetMaxBitRate() override { return row_.maximum; }
    float GetDefaultBitRate() override { return row_.standard; }
    int GetSampleRateCount() override { return static_cast<int>(std::size(kSampleRates)); }
    int GetSampleRate(int index) override {
        return index >= 0 && index < GetSampleRateCount() ? kSampleRates[index] : 0;
    }
    const char* GetBitRateText() override { return row_.rates; }

private:
    // Refers into the static kFormats table, so the reference outlives every format.
    const S_FormatRow& row_;
};

class C_Service final : public I_FmtqueryService {
public:
    C_Service() {
        // One C_Format per row, in table order; formats_ never grows after this, so the pointers
        // GetFormat hands out stay valid until Release.
        for (const S_FormatRow& row : kFormats) formats_.emplace_back(row);
    }
    void Release() override { delete this; }
    int GetVersion() override { return 1; }
    int GetFormatCount() override { return static_cast<int>(std::size(kFormats)); }
    // An index outside the table gives 0, which no row uses as an id.
    int GetFormatId(int index) override { return index >= 0 && index < GetFormatCount() ? kFormats[index].id : 0; }
    // Linear search by id; any id not in the table, such as 60, gives null.
    I_FmtqueryFormat* GetFormat(int id) override {
        for (C_Format& format : formats_)
            if (format.GetId() == id) return &format;
        return nullptr;
    }

private:
    // The destructor is private, so the service is destroyed only through Release.
    ~C_Service() = default;
    std::vector<C_Format> formats_;
};

}  // namespace

// Each call makes a new service, which the caller frees with Release.
PLATFORM_EXPORT I_FmtqueryService* CreateInstance() { return new C_Service; }
