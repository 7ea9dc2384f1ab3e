// The instrument file service as a host uses it: instrumentio.so loaded with dlopen, the outside
// reader Timbrekit.so beside it. The reader tells this program (through TimbrekitTraceEvent, which
// the test program exports) when it is loaded and unloaded and when its file objects come and go.
#include "services/instrumentio/InsFile.h"
#include "common/CUDllFile.h"
#include "interfaces/InstrumentService.h"
#include "platform/Module.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testing_support::BinDir;
using testing_support::TempDir;
using Events = std::vector<std::string>;

namespace {

Events g_events;
std::function<void(const std::string&)> g_onEvent;

}  // namespace

extern "C" __attribute__((visibility("default"))) void TimbrekitTraceEvent(const char* event) {
    g_events.emplace_back(event);
    if (g_onEvent) g_onEvent(event);
}

namespace {

namespace fs = std::filesystem;

// An instrument file as the reader expects it: "TBKI", version, name length, A, B, name, payload.
std::vector<unsigned char> Instrument(int32_t a, int32_t b, const std::string& name, uint16_t version = 1,
                                      int nameLength = -1) {
    std::vector<unsigned char> f = {'T', 'B', 'K', 'I'};
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(version, 2);
    put(nameLength < 0 ? static_cast<uint32_t>(name.size()) : static_cast<uint32_t>(nameLength), 2);
    put(static_cast<uint32_t>(a), 4);
    put(static_cast<uint32_t>(b), 4);
    f.insert(f.end(), name.begin(), name.end());
    return f;
}

// instrumentio.so loaded from a folder, with its two exports. It stays loaded to the end of the
// program, as hosts keep it: the library's module records live as long as the module holding them.
struct ServiceLib {
    void* handle = nullptr;
    InsGetDllVersionFn version = nullptr;
    InsCreateServiceInstanceFn create = nullptr;

    explicit ServiceLib(const std::string& folder) {
        const std::string path = folder + "/instrumentio.so";
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            ADD_FAILURE() << dlerror();
            return;
        }
        version = reinterpret_cast<InsGetDllVersionFn>(dlsym(handle, "GetDllVersion"));
        create = reinterpret_cast<InsCreateServiceInstanceFn>(dlsym(handle, "CreateServiceInstance"));
    }
    I_InsFileFormat* Format() {
        void* p = nullptr;
        EXPECT_EQ(create(kInsServiceFormat, &p), 1);
        return static_cast<I_InsFileFormat*>(p);
    }
    I_InsFile* File() {
        void* p = nullptr;
        EXPECT_EQ(create(kInsServiceFile, &p), 1);
        return static_cast<I_InsFile*>(p);
    }
};

class InstrumentService : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        g_onEvent = nullptr;
        ASSERT_NE(lib_.create, nullptr);
        format_ = lib_.Format();
        ASSERT_NE(format_, nullptr);
        good_ = dir_.file("piano.tbk");
        testing_support::WriteFileBytes(good_, Instrument(3, -7, "Grand Piano"));
    }
    void TearDown() override {
        if (format_) format_->Release();
        g_onEvent = nullptr;
    }

    static inline ServiceLib lib_{BinDir()};
    TempDir dir_;
    I_InsFileFormat* format_ = nullptr;
    std::string good_;
};

const Events kOneRead = {"load", "create", "open", "release", "unload"};
const Events kRefused = {"load", "create", "release", "unload"};

TEST_F(InstrumentService, ExportsAnswerTheirTypes) {
    ASSERT_NE(lib_.version, nullptr);
    EXPECT_EQ(lib_.version(), 16777217);

    void* untouched = &lib_;
    EXPECT_EQ(lib_.create(3, &untouched), 0);
    EXPECT_EQ(lib_.create(0, &untouched), 0);
    EXPECT_EQ(untouched, &lib_);
    EXPECT_EQ(lib_.create(kInsServiceFormat, nullptr), 0);

    I_InsFile* file = lib_.File();
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetPath(), "");
    EXPECT_EQ(file->GetSize(), 0);
    EXPECT_EQ(file->GetReserved(), 0);
    EXPECT_EQ(file->GetTime()->GetYear(), 0);
    EXPECT_EQ(file->GetInfo()->GetValueA(), 0);
    EXPECT_EQ(file->GetInfo()->GetValueB(), 0);
    EXPECT_STREQ(file->GetInfo()->GetText(), "");
    file->Release();  // a fresh object goes with its first Release (the leak check sees any other outcome)
    EXPECT_TRUE(g_events.empty());  // nothing is loaded before an Open
    // The service never writes its log file.
    EXPECT_FALSE(fs::exists(BinDir() + "/Tonewright.log"));
}

TEST_F(InstrumentService, EveryCheckLoadsTheReaderOnce) {
    EXPECT_EQ(format_->IsValid(good_.c_str()), 1);
    EXPECT_EQ(g_events, kOneRead);
    g_events.clear();
    EXPECT_EQ(format_->IsFormat(1, good_.c_str()), 1);
    EXPECT_EQ(g_events, kOneRead);
    g_events.clear();
    EXPECT_EQ(format_->IsFormat(2, good_.c_str()), 0);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(InstrumentService, TheReaderRefusesWhatIsNotAnInstrument) {
    std::vector<unsigned char> wrongMagic = Instrument(1, 2, "x");
    wrongMagic[0] = 'X';
    std::vector<unsigned char> nameWithZero = Instrument(1, 2, std::string("a\0b", 3));
    std::vector<unsigned char> cutShort = Instrument(1, 2, "");
    cutShort.pop_back();
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"text file", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"other magic", wrongMagic},
        {"version 2", Instrument(1, 2, "x", 2)},
        {"header cut short", cutShort},
        {"name longer than the file", Instrument(1, 2, "abc", 1, 4)},
        {"name over 255 bytes", Instrument(1, 2, std::string(256, 'n'))},
        {"zero byte in the name", nameWithZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.file("bad.tbk");
        testing_support::WriteFileBytes(path, c.bytes);
        g_events.clear();
        EXPECT_EQ(format_->IsValid(path.c_str()), 0);
        EXPECT_EQ(g_events, kRefused);
        EXPECT_EQ(format_->Open(path.c_str()), nullptr);
    }
    g_events.clear();
    EXPECT_EQ(format_->IsValid(dir_.file("missing.tbk").c_str()), 0);
    EXPECT_EQ(format_->Open(nullptr, 1), nullptr);
    EXPECT_EQ(g_events, (Events{"load", "create", "release", "unload", "load", "create", "release", "unload"}));
}

TEST_F(InstrumentService, OpenKeepsTheReaderUntilTheFileGoes) {
    // 2024-03-05 14:07:09 UTC
    const struct timespec times[2] = {{1709647629, 0}, {1709647629, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, good_.c_str(), times, 0), 0);

    I_InsFile* file = format_->Open(good_.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(g_events, (Events{"load", "create", "open"}));
    EXPECT_STREQ(file->GetPath(), good_.c_str());
    EXPECT_EQ(file->GetSize(), 16 + 11);
    EXPECT_EQ(file->GetInfo()->GetValueA(), 3);
    EXPECT_EQ(file->GetInfo()->GetValueB(), -7);
    EXPECT_STREQ(file->GetInfo()->GetText(), "Grand Piano");
    I_CUTime* time = file->GetTime();
    EXPECT_EQ(time->GetYear(), 2024);
    EXPECT_EQ(time->GetMonth(), 3);
    EXPECT_EQ(time->GetDay(), 5);
    EXPECT_EQ(time->GetDayOfWeek(), 2);  // a Tuesday
    EXPECT_EQ(time->GetHour(), 14);
    EXPECT_EQ(time->GetMinute(), 7);
    EXPECT_EQ(time->GetSecond(), 9);
    EXPECT_STREQ(time->GetText(), "2024/03/05 PM 02:07");

    // One AddRef: the first Release only drops it, the second deletes the object and the reader.
    file->AddRef();
    file->Release();
    EXPECT_EQ(g_events.size(), 3u);
    file->Release();
    EXPECT_EQ(g_events, (Events{"load", "create", "open", "release", "unload"}));
}

// Hosts reach a file object's Open only through the format object; the object itself is driven
// here through the service library, pointed at the delivery folder for the reader.
class InstrumentFileObject : public InstrumentService {
protected:
    void SetUp() override {
        InstrumentService::SetUp();
        g_CULibModule = platform::ModuleFromAddress(reinterpret_cast<const void*>(lib_.version));
        ASSERT_EQ(GetModuleFolder(0), BinDir());
        other_ = dir_.file("organ.tbk");
        testing_support::WriteFileBytes(other_, Instrument(9, 10, "Organ, 61 keys"));
    }
    void TearDown() override {
        g_CULibModule = nullptr;
        InstrumentService::TearDown();
    }
    std::string other_;
};

TEST_F(InstrumentFileObject, ASecondOpenReleasesTheFirstReader) {
    C_InsFile file;
    ASSERT_EQ(file.Open(good_.c_str()), 1);
    ASSERT_EQ(file.Open(other_.c_str()), 1);
    EXPECT_EQ(g_events, (Events{"load", "create", "open", "release", "unload", "load", "create", "open"}));
    EXPECT_STREQ(file.GetPath(), other_.c_str());
    EXPECT_STREQ(file.GetInfo()->GetText(), "Organ, 61 keys");
    EXPECT_EQ(file.GetSize(), 16 + 14);

    // A refused file leaves nothing loaded behind; the earlier record stays as it was.
    const std::string text = dir_.file("notes.txt");
    testing_support::WriteFileText(text, "not an instrument");
    g_events.clear();
    EXPECT_EQ(file.Open(text.c_str()), 0);
    EXPECT_EQ(g_events, (Events{"release", "unload", "load", "create", "release", "unload"}));
    EXPECT_STREQ(file.GetInfo()->GetText(), "Organ, 61 keys");
}

TEST_F(InstrumentFileObject, TimeAndSizeStayWhenTheFileCannotBeOpenedAfterTheReader) {
    const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};  // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, good_.c_str(), times, 0), 0);
    C_InsFile file;
    ASSERT_EQ(file.Open(good_.c_str()), 1);
    ASSERT_EQ(file.GetTime()->GetYear(), 2023);

    // The reader has read the file; it disappears before the service looks at its time and size.
    g_onEvent = [&](const std::string& event) {
        if (event == "open") fs::remove(other_);
    };
    EXPECT_EQ(file.Open(other_.c_str()), 1);
    EXPECT_STREQ(file.GetPath(), other_.c_str());
    EXPECT_EQ(file.GetInfo()->GetValueA(), 9);
    EXPECT_EQ(file.GetSize(), 16 + 11);
    EXPECT_STREQ(file.GetTime()->GetText(), "2023/11/14 PM 10:13");
}

// Copies of the service in a folder of their own, to see what it does without a usable reader.
TEST(InstrumentServiceReader, AMissingReaderOrExportIsShownAndFails) {
    TempDir dir;
    fs::copy_file(BinDir() + "/instrumentio.so", dir.file("instrumentio.so"));
    const std::string reader = dir.path().string() + "/Timbrekit.so";
    {
        ServiceLib lib(dir.path().string());
        ASSERT_NE(lib.create, nullptr);
        I_InsFileFormat* format = lib.Format();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(format->IsValid("/nonexistent.tbk"), 0);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.rfind("instrumentio: Load '" + reader + "' failed !\r\nError Code 126: ", 0), 0u) << shown;
        format->Release();
    }
    // Any shared object without the export stands for a reader of the wrong kind.
    fs::copy_file(BinDir() + "/pcmpack.so", reader);
    {
        ServiceLib lib(dir.path().string());
        I_InsFileFormat* format = lib.Format();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(format->Open("/nonexistent.tbk"), nullptr);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown.rfind("Get Procedure Address: Get 'CreateServiceInstance()' address from '" + reader +
                                  "' failed !\r\nError Code 127: ",
                              0),
                  0u)
            << shown;
        format->Release();
    }
}

TEST(InstrumentServiceExports, OnlyTheExportsAreDynamic) {
    if (!testing_support::HaveProgram("nm")) GTEST_SKIP() << "nm not installed";
    auto exported = [](const std::string& file) {
        const auto run = testing_support::RunProgram("nm", {"-D", "--defined-only", BinDir() + "/" + file});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::set<std::string> names;
        std::istringstream lines(run.output);
        std::string address, type, name;
        while (lines >> address >> type >> name) names.insert(name);
        return names;
    };
    EXPECT_EQ(exported("instrumentio.so"), (std::set<std::string>{"CreateServiceInstance", "GetDllVersion"}));
    EXPECT_EQ(exported("Timbrekit.so"), (std::set<std::string>{"CreateServiceInstance"}));
}

}  // namespace
