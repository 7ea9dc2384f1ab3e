// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// fuzzseeds OUTDIR: writes seed inputs for the fuzz targets of the readers outside the LED/PWM
// engine (ledseeds writes those) into OUTDIR/<target folder>, built with the test builders, so a
// short fuzzing run starts inside the readers instead of at their first checks:
//
//   build/tools/bin/fuzzseeds seeds && build-fuzz/fuzz/wav_load_fuzz seeds/wav -max_total_time=60
//
// The seeds kept in the repository (tests/fuzz/*/corpus) were made this way.
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/formats/ApmFile.h"
#include "audio/formats/MpmFormatBase.h"
#include "audio/formats/WamFile.h"
#include "audio/formats/WmdFile.h"
#include "codecs/pcmpack/PcmPackCodec.h"
#include "common/EncryptNewPC1.h"
#include "common/LeBytes.h"
#include "converter/BuildInfo.h"
#include "converter/JobDocument.h"
#include "interfaces/ByteSink.h"
#include "testkit/RiffBuilder.h"
#include "testkit/SmfBuilder.h"
#include "testkit/SoundBuilder.h"
#include "testkit/WavFileBuilder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path g_out;
bool g_ok = true;

void Seed(const std::string& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(g_out / folder);
    std::FILE* f = std::fopen((g_out / folder / name).c_str(), "wb");
    if (!f) {
        g_ok = false;
        return;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) g_ok = false;
    if (std::fclose(f) != 0) g_ok = false;
}

void SeedText(const std::string& folder, const std::string& name, const std::string& text) {
    Seed(folder, name, Bytes(text.begin(), text.end()));
}

Bytes Prefixed(std::initializer_list<uint8_t> prefix, const Bytes& payload) {
    Bytes out(prefix);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<int16_t> Wave(size_t n) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(((i * 37) % 200) * 100 - 10000);
    return out;
}

class VectorSink : public I_ByteSink {
public:
    bool Write(const void* data, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
    Bytes bytes;
};

void WavSeeds() {
    using namespace wav_test;
    using riff_test::RiffBuilder;
    const Bytes pcm = RiffBuilder()
                          .Chunk("fmt ", FmtRecord(1, 1, 8000, 16))
                          .Chunk("data", Pcm16(Wave(64)))
                          .Chunk("cue ", riff_test::CuePayload({{1, 8, "data", 0, 0, 8}}))
                          .Chunk("LIST", riff_test::Concat({riff_test::Text("adtl"), riff_test::Label(1, "(3,4)")}))
                          .Build();
    Bytes ima = {0, 0, 10, 0};
    ima.resize(36, 0x17);
    Bytes msBlock = {0, 0x10, 0, 0x20, 0, 0, 0, 0x10, 0};
    msBlock.resize(32, 0x3A);
    for (const char* folder : {"wav", "riff"}) {
        Seed(folder, "pcm16-cue-label.wav", pcm);
        Seed(folder, "ima.wav", RiffBuilder().Chunk("fmt ", ImaFmt(1, 8000, 36, 65)).Chunk("data", ima).Build());
        Seed(folder, "msadpcm.wav", RiffBuilder().Chunk("fmt ", MsFmt(1, 8000, 32, 48)).Chunk("data", msBlock).Build());
    }
    Seed("riff", "not-riff.wav", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
    // The wave reader's refusals.
    Seed("wav", "not-riff.wav", riff_test::Text("RIFX and no wave"));
    for (const auto& [name, fmt] : {std::pair<const char*, Bytes>{"unsupported.wav", FmtRecord(0x55, 1, 8000, 16)},
                                    {"pcm24.wav", FmtRecord(1, 1, 8000, 24)},
                                    {"no-channels.wav", FmtRecord(1, 0, 8000, 16)},
                                    {"rate0.wav", FmtRecord(1, 1, 0, 16)},
                                    {"align0.wav", FmtRecord(1, 1, 8000, 16, 0)},
                                    {"short-fmt.wav", Bytes{1, 0, 1, 0}}})
        Seed("wav", name, RiffBuilder().Chunk("fmt ", fmt).Chunk("data", {1, 2}).Build());
    Seed("wav", "no-fmt.wav", RiffBuilder().Chunk("data", {1, 2}).Build());
    // Loads (the block align is not what the reader goes by), but its frame is too wide for a
    // header: the save refuses it.
    Seed("wav", "wide-frame.wav", RiffBuilder().Chunk("fmt ", FmtRecord(1, 32768, 8000, 16, 2)).Chunk("data", {1, 2, 3, 4}).Build());
    Seed("wav", "data-past-end.wav",
         RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 4000, {1, 2, 3, 4}).Build());
    // The slice reader's refusals.
    Seed("wavslices", "not-riff.wav", riff_test::Text("RIFX and no wave"));
    Seed("wavslices", "odd-data.wav", RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).Chunk("data", {1, 2, 3}).Build());
    Seed("wavslices", "data-past-end.wav",
         RiffBuilder().Chunk("fmt ", FmtRecord(1, 1, 8000, 16)).RawChunk("data", 4000, {1, 2, 3, 4}).Build());
    Seed("wavslices", "unsupported.wav", RiffBuilder().Chunk("fmt ", FmtRecord(0x55, 1, 8000, 16)).Chunk("data", {1, 2}).Build());
}

// A 12-bit tone saved by File, as the file's bytes (empty when it cannot be written).
template <class File>
Bytes SavedStreamFile() {
    std::vector<uint16_t> tone(200);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<uint16_t>(2048 + ((i * 37) % 200) * 8 - 800);
    sound_builder::SoundRef sound(sound_builder::ChipSound(tone));
    const fs::path path = g_out / "stream.tmp";
    Bytes bytes;
    if (!sound_builder::SaveWith<File>(sound.get(), path.string())) {
        g_ok = false;
        return bytes;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    if (f) std::fclose(f);
    fs::remove(path);
    return bytes;
}

// Whole stream files as each class writes them, behind the selector byte 6 (no tag put in front),
// and MDPCM files cut short, whose header reads but whose frames do not (the other classes check
// the size with the header).
void StreamFileSeeds() {
    const std::pair<const char*, Bytes> files[] = {
        {"wam", SavedStreamFile<C_WamFile>()},  {"wmd", SavedStreamFile<C_WmdFile>()},
        {"wmd5", SavedStreamFile<C_W326WmdFile>()}, {"apm", SavedStreamFile<C_ApmFile>()},
        {"newapm", SavedStreamFile<C_NewApmFile>()}, {"apm6", SavedStreamFile<C_Apm6BitFile>()},
    };
    for (const auto& [name, bytes] : files) {
        Seed("stream", name, Prefixed({6}, bytes));
        if (std::string(name).rfind("wmd", 0) == 0 && bytes.size() > 10)
            Seed("stream", std::string(name) + "-cut", Prefixed({6}, Bytes(bytes.begin(), bytes.end() - 10)));
    }
}

void CodecSeeds() {
    const std::vector<int16_t> wave = Wave(200);
    // MD4 through its encoder (selector 4), and the runaway-predictor frame the fuzzer once found.
    Bytes md4 = {0x2E, 0xEC, 0xEC, 0x00, 0x66, 0x7F};
    md4.insert(md4.end(), 20, 0xFE);
    Seed("mdpcm", "md4-runaway-predictor", md4);
    Seed("mdpcm", "md4-frames", {0x04, 0x02, 0x01, 0x03, 0x04, 0x85, 0x06, 0x03, 0xFF});
    Seed("mdpcm", "mdpcm-frames", {0x00, 0x02, 0x01, 0x03, 0x04, 0x85, 0x06, 0x03, 0xFF});

    C_PcmPackCodec pack;
    VectorSink sink;
    pack.Encode(wave.data(), static_cast<int>(wave.size() * 2), 0x1234, &sink);
    Seed("pcmpack", "ramp.pak", sink.bytes);
    // The same container with each fault its check tells.
    const Bytes& pak = sink.bytes;
    Seed("pcmpack", "too-short.pak", Bytes(pak.begin(), pak.begin() + 6));
    Bytes badTag = pak, noData = pak, badBlock = pak, mismatch = pak;
    badTag[0] ^= 1;
    Seed("pcmpack", "bad-tag.pak", badTag);
    std::fill(noData.begin() + 4, noData.begin() + 8, 0xFF);
    Seed("pcmpack", "no-data.pak", noData);
    badBlock[8] = badBlock[9] = 0;
    Seed("pcmpack", "bad-block.pak", badBlock);
    Seed("pcmpack", "truncated.pak", Bytes(pak.begin(), pak.end() - 2));
    mismatch[pak.size() - 4] ^= 0x40;
    Seed("pcmpack", "size-mismatch.pak", mismatch);
    Seed("adpcm", "budget-1000", Prefixed({0xE8, 0x03}, Bytes(sink.bytes.begin(), sink.bytes.end())));
    Seed("adpcm", "budget-64", Prefixed({0x40, 0x00}, Bytes(64, 0x5A)));
    // A WAV file whole: its "RI" is the budget, and the registry opens the file.
    Seed("adpcm", "wav",
         riff_test::RiffBuilder()
             .Chunk("fmt ", wav_test::FmtRecord(1, 1, 8000, 16))
             .Chunk("data", wav_test::Pcm16(Wave(64)))
             .Build());
    Seed("mdpcm", "newadpcm", {0x05, 0x02, 0x01, 0x12, 0x34, 0x56, 0x78});
    // MD4S and free-frame units: nothing to decode, and no room for what there is.
    Seed("md4s", "empty", {0xE8, 0x03});
    Seed("md4s", "capacity-0", {0x00, 0x00, 0x01, 0x02, 0x03, 0x04});

    // Stream files: the first byte picks the tag the rest is put behind.
    for (uint8_t tag = 0; tag < 6; ++tag) {
        Bytes body = {tag, 0x40, 0x1F, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00};
        body.insert(body.end(), 48, static_cast<uint8_t>(0x11 * (tag + 1)));
        Seed("stream", "tag" + std::to_string(tag), body);
    }
    StreamFileSeeds();
}

void CipherSeeds() {
    const fs::path folder = g_out / "cipher.tmp";
    fs::create_directories(folder);
    const std::string plain = (folder / "voice.wav").string();
    {
        std::FILE* f = std::fopen(plain.c_str(), "wb");
        if (!f) return;
        std::fputs("RIFF....WAVEfmt plain bytes to encipher", f);
        std::fclose(f);
    }
    C_EncryptNewPC1 wenc;
    wenc.SetCurrentKey("FuzzDefault");
    C_EncryptPC1 old;
    old.SetCurrentKey("FuzzDefault");
    const struct {
        I_Encrypt* cipher;
        const char* key;
        const char* name;
    } rows[] = {{&wenc, nullptr, "wenc-open"}, {&wenc, "Key1", "wenc-keyed"}, {&old, "Key1", "old-keyed.wif"}};
    for (const auto& row : rows) {
        const std::string out = (folder / row.name).string();
        if (row.cipher->EncryptFile(plain.c_str(), out.c_str(), row.key, nullptr) != ENC_OK) {
            g_ok = false;
            continue;
        }
        std::FILE* f = std::fopen(out.c_str(), "rb");
        Bytes bytes;
        for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
        if (f) std::fclose(f);
        Seed("cipher", row.name, bytes);
    }
    fs::remove_all(folder);
    // A plain file is refused for its header.
    SeedText("cipher", "plain.wav", "RIFF....WAVEfmt plain bytes");
}

void MidiSeeds() {
    SmfTrack tempo;
    tempo.Delta(0).Tempo(500000).Delta(0).MetaText(0x03, "tune").Delta(0).EndOfTrack();
    SmfTrack notes;
    notes.Delta(0).Put({0xC0, 0x05}).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x3C, 0x00});
    notes.Delta(0).Put({0xF0, 0x02, 0x7E, 0xF7}).Delta(0).EndOfTrack();
    Seed("midi", "format1.mid", Smf(1, 96, {tempo, notes}));
    Seed("midi", "format0.mid", Smf(0, 480, {notes}));
    Seed("midi", "smpte.mid", Smf(0, 0xE728, {notes}));  // 25 frames a second, 40 ticks a frame

    // A file for every reason the reader gives.
    SeedText("midi", "riff.mid", "RIFF and not a MIDI header");
    Seed("midi", "header-length.mid", Smf(0, 96, {notes}, 8));
    Seed("midi", "missing-track.mid", Smf(1, 96, {tempo}, 6, 2));
    Seed("midi", "smpte-no-ticks.mid", Smf(0, 0xE700, {notes}));
    Bytes noMtrk = Smf(0, 96, {notes});
    noMtrk[14] = 'X';
    Seed("midi", "no-mtrk.mid", noMtrk);
    Bytes cut = Smf(0, 96, {notes});
    cut.resize(cut.size() - 3);
    Seed("midi", "track-past-end.mid", cut);
    const std::pair<const char*, Bytes> tracks[] = {
        {"long-first-delta.mid", {0x80, 0x80, 0x80, 0x80, 0x80}},
        {"no-end-of-track.mid", {0x00, 0x90, 0x3C, 0x64}},
        {"no-running-status.mid", {0x00, 0x3C, 0x64}},
        {"event-truncated.mid", {0x00, 0x90, 0x3C}},
        {"meta-truncated.mid", {0x00, 0xFF, 0x03, 0x10, 'a'}},
        {"sysex-truncated.mid", {0x00, 0xF0, 0x10, 0x01}},
        {"bad-status.mid", {0x00, 0xF4, 0x00}},
        {"long-delta.mid", {0x00, 0x90, 0x3C, 0x64, 0x80, 0x80, 0x80, 0x80, 0x80}},
    };
    for (const auto& [name, bytes] : tracks) Seed("midi", name, Smf(0, 96, {SmfTrack{bytes}}));
}

void TextSeeds() {
    SeedText("ini", "sections.ini",
             "; comment\n[Setting]\nSkipPreemphasize=1\nShift12PCM = 0\n[Paths]\nRoot=C:\\p\\,/p/\nList={1, 2, 3}\n"
             "[Item]\nISA=[Setting]\nRef=[Paths]\n");
    SeedText("synthlib", "keys.txt",
             "EnableSpeechDBAdjustment=1\nSpeechDBAdjustmentValue=-3.5\nSilencePCMRange=4\nSilenceLimitLength=20\n");
    SeedText("synthlib", "unknown-key.txt", "NoSuchKey=1\n");
    SeedText("chipdex", "Chipdex.cfg",
             "[Chip_Info]\nChipSeries1=Series_A\n[Series_A]\nChipItemList1=List_A1\n[List_A1]\nChipItem1=KX2300\n"
             "ChipItem2=A\n[KX2300]\nChipItemProgramInfoSection=KX2300_Prog\n[KX2300_Prog]\nTxPinGroup1=PA, 0, 3\n"
             "RxPinGroup1=PB, 4, 4\nWakeupPinGroup1=PB, 0, 7\n");
    SeedText("chipdex", "one-chip.cfg",
             "[Chip_Info]\nChipSeries1=S\n[S]\nChipItemList1=L\n[L]\nChipItem1=Chip\n[Chip]\n"
             "ChipItemProgramInfoSection=P\n[P]\nTxPinGroup1=PA, 0, 3\n");
    SeedText("chipdex", "bad-group.cfg",
             "[Chip_Info]\nChipSeries1=S\n[S]\nChipItemList1=L\n[L]\nChipItem1=Chip\n[Chip]\n"
             "ChipItemProgramInfoSection=P\n[P]\nTxPinGroup1=PA, 3, 0\n");
    SeedText("chipdex", "no-info.cfg", "[Other]\nChipSeries1=S\n");
    SeedText("chipproperty", "no-items.cfg", "[Other]\nRate=1\n");
    SeedText("chipproperty", "ChipProperty.cfg",
             "[ColorMixing]\nRedRange={600, 690}\nGreenRange={500, 560}\nBlueRange={440, 490}\n[Base]\nRate=0x10\n"
             "[Chip]\nISA=[Base]\nFlags={0, false, TRUE, yes}\nRef=[Base]\nName=KX2300\n");
    SeedText("cueregex", "no-list", "[Regex]\n[Marker]\nRegex = x\n#labels\nx\n");
    SeedText("cueregex", "no-regex", "[Regex]\nExpList = {[Marker]}\n[Marker]\nRepl = ($1,0)\n");
    SeedText("cueregex", "broken-regex", "[Regex]\nExpList = {[Marker]}\n[Marker]\nRegex = Marker (\\d+\nRepl = $1\n");
    SeedText("cueregex", "rules",
             "[Regex]\nExpList = {[Marker], [Pair]}\n[Marker]\nRegex = Marker (\\d+)\nRepl  = ($1,0)\n[Pair]\n"
             "Regex = (\\d+)-(\\d+)\nRepl  = ($1,$2)\n\n#labels\n3-4 and 5-6\nMarker 7\n(1,2)\n");

    Bytes info;
    for (uint32_t word : {1u, 4u, 20u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 1u}) {
        for (int i = 0; i < 4; ++i) info.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    Seed("buildinfo", kBuildInfoFileName, info);
    Seed("buildinfo", "short", Bytes(info.begin(), info.begin() + 10));

    Bytes ins = {'T', 'B', 'K', 'I', 1, 0, 5, 0, 7, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 'p', 'i', 'a', 'n', 'o'};
    Seed("instrument", "piano.ins", ins);
    Seed("instrument", "short.ins", Bytes(ins.begin(), ins.begin() + 6));
    Bytes otherMagic = ins;
    otherMagic[0] = 'X';
    Seed("instrument", "other-magic.ins", otherMagic);

    // Encoder output files: switch byte, then the 4-character tag, u16 and u32 of the header.
    Seed("pipeline", "md4-output", Prefixed({0x00}, {'M', 'D', '4', ' ', 0x40, 0x1F, 0x10, 0, 0, 0, 1, 2, 3, 4}));
    Seed("pipeline", "switches-on", Prefixed({0xFF}, {'W', 'A', 'V', 'E', 0x40, 0x1F, 0x04, 0, 0, 0, 9, 9, 9, 9}));
    // Resource files as the converter leaves them (code, rate, size, count): whole, cut short, of an
    // unknown code, with a damaged size, and a damaged IMA container.
    Seed("pipeline", "pcm16-resource", Prefixed({0x00}, {5, 0, 0x40, 0x1F, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0}));
    Seed("pipeline", "short", Prefixed({0x00}, {5, 0, 0x40, 0x1F}));
    Seed("pipeline", "unknown-code", Prefixed({0x00}, {0x99, 0x09, 0x40, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0}));
    Seed("pipeline", "damaged-size", Prefixed({0x00}, {5, 0, 0x40, 0x1F, 0xFF, 0, 0, 0, 2, 0, 0, 0, 1, 0}));
    Seed("pipeline", "damaged-ima", Prefixed({0x00}, {0xE0, 0, 0x40, 0x1F, 0x10, 0, 0, 0, 0, 0, 0, 0}));
}

// Frame files for each reader of clp_frames_fuzz (reader byte, mode or ".fpt" length byte, then
// the ".fpt" part and the frames): whole, and cut short or with a header the reader refuses.
void ClpFrameSeeds() {
    const Bytes clpFrame(14, 0x21);  // mode 1: 8 + 6 bytes a frame
    Bytes clp = Prefixed({0, 1}, clpFrame);
    clp.insert(clp.end(), clpFrame.begin(), clpFrame.end());
    Seed("clpframes", "clp", clp);
    Seed("clpframes", "clp-cut", Bytes(clp.begin(), clp.end() - 5));
    // {u16 frame bytes, u16 samples}, then frames whose first byte says their length.
    const Bytes mclp = {1, 0, 4, 0, 160, 0, 0x10, 0, 1, 2, 0x15, 0, 3, 4, 5, 6};
    Seed("clpframes", "mclp", mclp);
    Seed("clpframes", "mclp-cut", Bytes(mclp.begin(), mclp.end() - 1));
    // {u8, u16 long bytes, u16 short bytes, u16 samples}; byte 4 of a frame says whether it is short.
    Seed("clpframes", "wlpc", {2, 1, 0, 8, 0, 5, 0, 160, 0, 1, 2, 3, 4, 0x08, 1, 2, 3, 4, 0, 5, 6, 7});
    Seed("clpframes", "wlpc-bad-header", {2, 1, 0, 8, 0, 2, 0, 160, 0, 1, 2, 3});
    // The ".fpt" part (frame lengths in words, 0 for the last) ahead of the frames with their
    // codec header (20 bytes SBD, 44 ESB, whose ".fpt" starts with a byte of its own).
    Bytes sbd = {3, 4, 2, 0, 0, 0};
    sbd.resize(sbd.size() + 20, 0);
    sbd.insert(sbd.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    Seed("clpframes", "sbd", sbd);
    Seed("clpframes", "sbd-short", {3, 2, 2, 0, 1, 2, 3, 4});
    Bytes esb = {4, 3, 0, 2, 0};
    esb.resize(esb.size() + 44, 0);
    esb.insert(esb.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    Seed("clpframes", "esb", esb);
    Seed("clpframes", "esb-short", {4, 1, 0, 1, 2, 3, 4});
}

// A whole container of the given class (the first byte picks it in mpm_load_fuzz; the tag is put
// in by the target): 4 samples, `decoded` decoded-back words, one event and one silence.
Bytes MpmContainer(uint8_t selector, uint32_t decoded, const Bytes& coded) {
    constexpr uint32_t kSamples = 4;
    S_MpmHeader h;
    h.rate = 8000;
    h.mfrmSize = kMfrmHeaderSize + static_cast<uint32_t>(coded.size());
    h.decodedOffset = h.mfrmOffset + h.mfrmSize;
    h.decodedCount = decoded;
    h.sourceOffset = h.decodedOffset + 2 * decoded;
    h.sampleCount = kSamples;
    h.mcmdOffset = h.sourceOffset + 2 * kSamples;
    h.mcmdSize = kMcmdHeaderSize + 6;
    h.wsilOffset = h.mcmdOffset + h.mcmdSize;
    LeWriter w;
    auto block = [&w](const S_MpmBlockHeader& b) { MpmBlockFields(w, b); };
    w.U8(selector);
    MpmHeaderFields(w, h);
    block(S_MpmBlockHeader{"MFRM", static_cast<uint16_t>(kMfrmHeaderSize), 0, h.mfrmOffset + kMfrmHeaderSize,
                           static_cast<uint32_t>(coded.size())});
    w.Bytes(coded.data(), coded.size());
    for (uint32_t i = 0; i < decoded + kSamples; ++i) w.U16(static_cast<uint16_t>(2048 + 16 * i));
    block(S_MpmBlockHeader{"MCMD", static_cast<uint16_t>(kMcmdHeaderSize), 0, h.mcmdOffset + kMcmdHeaderSize, 1});
    w.U32(1);
    w.U8(3);
    w.U8(0);
    block(S_MpmBlockHeader{"WSIL", static_cast<uint16_t>(kWsilHeaderSize), static_cast<uint16_t>(kWsilEntrySize),
                           h.wsilOffset + kWsilHeaderSize, 1});
    w.U32(1);
    w.U32(2);
    return w.Buffer();
}

// The MPM containers whole and with each block the reader finds outside the file (a count
// patched past the end), and the ROM-bin blobs the blob file class refuses.
void ContainerSeeds() {
    const Bytes whole = MpmContainer(0, 4, {1, 2, 3, 4});
    Seed("mpm", "whole", whole);
    Seed("mpm", "short", Bytes(whole.begin(), whole.begin() + 20));
    // Offsets into the seed (one selector byte, then the 62-byte header and the blocks).
    auto patched = [&](size_t at) {
        Bytes bytes = whole;
        bytes[at + 3] = 0x7F;
        return bytes;
    };
    constexpr size_t kMfrmCount = 1 + 62 + 10, kDecodedCount = 1 + 52, kSampleCount = 1 + 42;
    const size_t mcmdCount = 1 + le::Get32(whole.data() + 1 + 20) + 10;
    const size_t wsilCount = 1 + le::Get32(whole.data() + 1 + 16) + 12;
    Seed("mpm", "mcmd-outside", patched(mcmdCount));
    Seed("mpm", "mfrm-outside", patched(kMfrmCount));
    Seed("mpm", "decoded-outside", patched(kDecodedCount));
    Seed("mpm", "source-outside", patched(kSampleCount));
    Seed("mpm", "wsil-outside", patched(wsilCount));
    // MD4S (row 26) with no decoded-back words plays its coded stream, here a pause cut short.
    Seed("mpm", "md4s-broken-stream", MpmContainer(26, 0, {0x40}));

    // ROM-bin: the first byte picks the tag ("WMdM" for 0); a 2-byte rate and the body follow.
    Seed("rombin", "no-body", {0x00, 0x40, 0x1F});
    Seed("rombin", "rate-0", {0x00, 0x00, 0x00, 0xFF});
    Seed("rombin", "broken-body", {0x00, 0x40, 0x1F, 0x01});
}

// Targets of the parsers, the CLP and transform decoders and the MPM containers: their inputs
// start with a selector byte or two (budget, chip, container) and the tests' own texts.
void OtherSeeds() {
    SeedText("cdecl", "declarations.c",
             "int a;\nstruct S { int x; char *name; } s;\nint values[ 4 ];\nextern int twice(int x);\n"
             "typedef unsigned short WORD;\nstatic const WORD table[] = { 1, 2, 3 };\n");
    SeedText("cdecl", "accepted.c", "int a;\nextern int twice(int x);\nstruct S { int x; char *name; } s;\n");
    SeedText("cdecl", "unfinished.c", "int a;\nstruct S { int x;\n");
    SeedText("cdecl", "bad-token.c", "int a;\nint @b;\n");
    Seed("soundexpr", "plain", Prefixed({0}, Bytes{'a', '_', '0', ' ', '+', ' ', 'b', '_', '3'}));
    const std::string equation = "intro + [500msec] + 3*(a_21 + b)";
    Seed("soundexpr", "chip-w318", Prefixed({1}, Bytes(equation.begin(), equation.end())));
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"unfinished", "a_0 +"},
                                     {"two-operators", "a_0 + + b_1"}, {"bad-token", "a_0 + [xyz] + b"}})
        Seed("soundexpr", name, Prefixed({0}, Bytes(text.begin(), text.end())));
    const std::vector<int16_t> wave = Wave(320);
    Bytes frames;
    for (int16_t v : wave) frames.push_back(static_cast<uint8_t>(v >> 4));
    Seed("clp", "budget-800", Prefixed({0x20, 0x03}, frames));
    Seed("clp", "budget-0", Prefixed({0, 0}, frames));
    Seed("clp", "budget-3999", Prefixed({0x9F, 0x0F}, frames));
    Seed("transform", "budget-160", Prefixed({9}, frames));
    Seed("transform", "budget-960", Prefixed({59}, frames));
    Seed("md4s", "capacity-1200", Prefixed({0xB0, 0x04}, frames));
    ClpFrameSeeds();
    // Shared by the two settings targets of the module information (section bodies).
    SeedText("modinfo", "ir-protocol.txt",
             "CarrierFreq=38000\nDataBit=32\nBitFormatHead=9000,4500\nBitFormatData0=560,560\n"
             "BitFormatData1=560,1690\nBitFormatTailer=560\nBitFormatDeviationPercentage=20\nCustomerID=0x00FF\n");
    SeedText("modinfo", "unknown-key.txt", "NoSuchKey=1\n");
    SeedText("modinfo", "protocol.txt",
             "Protocol_KDQ=1\nProtocol_Implementation=0\nCustomerID1=0\nName=NEC\nCarrierFreq1=38K, 38000\n"
             "Modulation1=Low, eIR_MODULATION_LOW\nDataBit1=32, 32\nParityMethod1=None, eIR_PARITY_NONE\n"
             "BitFormatHead=9000, 4500\nTxPin1=PA.0, 0, 0\n");
    SeedText("modinfo", "adc.txt", "ADCPinNum=2\nADCConversionRate=8000\nADCChannelPinInfo=1,2\nEnableLVDDetect=1\n");
    for (uint8_t tag = 0; tag < 4; ++tag) {
        Bytes body = {tag, 0, 0, 0, 1, 0, 0x18, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x01, 0, 0};
        body.insert(body.end(), frames.begin(), frames.begin() + 64);
        Seed("mpm", "tag" + std::to_string(tag), body);
    }
    ContainerSeeds();
}

// The wave-table plug-in's readers share one corpus: JSON tables, WAV files, texts and .idt files,
// a seed for each refusal of each (the folder's reaches-<target>.txt name them).
void WaveTableSeeds() {
    SeedText("wavetable", "not-object.json", "[1, 2]");
    SeedText("wavetable", "broken.json", "{\"IDT_Instruments\": [");
    SeedText("wavetable", "nested.json", std::string(1001, '[') + std::string(1001, ']'));
    SeedText("wavetable", "bad-array.json", "{\"IDT_Instruments\": 1}");
    SeedText("wavetable", "bad-envelope.json", "{\"IDT_Drums\": [{\"VolumeEnvelop\": 0.5}]}");
    SeedText("wavetable", "no-name.json", "{\"IDT_Instruments\": [{\"WaveInfo\": [{\"Wave_ExtName\": \".wav\"}]}]}");
    SeedText("wavetable", "bad-path.json", "{\"IDT_SearchPath\": [7]}");

    using riff_test::RiffBuilder;
    const Bytes format = wav_test::FmtRecord(1, 1, 8000, 16);
    Seed("wavetable", "short.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0});
    Seed("wavetable", "rifx.wav", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    Seed("wavetable", "avi.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
    Bytes cutHeader = RiffBuilder().Chunk("fmt ", format).Build();
    cutHeader.insert(cutHeader.end(), {'d', 'a', 't'});
    Seed("wavetable", "cut-chunk-header.wav", cutHeader);
    Bytes cutData = RiffBuilder().Chunk("fmt ", format).Chunk("data", wav_test::Pcm16(Wave(8))).Build();
    cutData.resize(cutData.size() - 4);
    Seed("wavetable", "cut-data.wav", cutData);
    Seed("wavetable", "short-format.wav", RiffBuilder().Chunk("fmt ", Bytes(8, 1)).Build());

    SeedText("wavetable", "ascii.txt", "plain text\n");
    Seed("wavetable", "utf8-mark.txt", {0xEF, 0xBB, 0xBF, 'c', 0xC3, 0xA9});
    Seed("wavetable", "utf8.txt", {'c', 0xC3, 0xA9, '\n'});
    Seed("wavetable", "utf16be.txt", {0xFE, 0xFF, 0, 'a', 0, 'b'});
    Seed("wavetable", "utf16le.txt", {0xFF, 0xFE, 'a', 0, 'b', 0});
    Seed("wavetable", "utf16le-no-mark.txt", {'a', 0, 'b', 0});
    Seed("wavetable", "ansi.txt", {'a', 0xFF, 'b', 0xE9});
    Seed("wavetable", "surrogate.txt", {'a', 0, 0x00, 0xD8, 'b', 0});

    SeedText("wavetable", "errors.idt",
             "BOGUS line\nMIDDLE_C C4\nMIDDLE_C = C12\nINS200:\nDEFADSR <A=1>\nINS1:\nINS1:\nINS2:\n"
             "DEFADSR A=1\nDEFADSR <A>\nDEFADSR <Q=1>\nDEFADSR <A=1, A=2>\nDEFADSR <A=>\nDEFADSR <A=x>\n"
             "DEFDRUM \"k\" <SR=1>\nDEFROOT piano <UNOTE=C4>\nDEFROOT \"piano <UNOTE=C4>\nDEFROOT \" \" <UNOTE=C4>\n"
             "DEFROOT \"p\" <UNOTE=Q4>\nDEFROOT \"p\" <CENT=x>\nDRUM36:\nDEFVBTO <Delay=1>\n"
             "DEFDRUM \"k\" <SR=1.5>\nDEFDRUM \"k\" <SR=8000>\nDEFDRUM \"k2\" <SR=8000>\n");
    // Before any header: the statements of a refused header's block are refused with it, so
    // only a statement ahead of every block stands outside one.
    SeedText("wavetable", "outside-block.idt", "DEFADSR <A=1>\nINS1:\nDEFADSR <A=1>\n");
}

// Pin-map sections for the init tables: run-time curve groups that check out (with and without
// colour mixing), too few enabled curves, mixed PWM types in a group, and LED wavelengths the
// colour mixer refuses.
void TableGenSeeds() {
    const std::string groups =
        "DynamicCurveEnable=1\n"
        "DynamicCurveNumber=2\n"
        "DynamicCurveColor0=16744448\n"
        "DynamicCurveColor1=33023\n"
        "DynamicCurveTableCPNum=3\n"
        "DynamicCurveTableCP0_X=300\n"
        "DynamicCurveTableCP0_Y=255\n"
        "DynamicCurveTableCP1_X=20\n"
        "DynamicCurveTableCP1_Y=10\n"
        "DynamicCurveTableCP2_X=128\n"
        "DynamicCurveTableCP2_Y=90\n"
        "DynamicCurveActiveHigh=0\n"
        "DynamicCurveGroupNum=2\n"
        "WavLenColorLEDMixEn=1\n"
        "Pin0_Convert=1\n"
        "Pin0_OutPinPWMType=2\n"
        "Pin0_XResolution=100\n"
        "Pin0_YResolution=31\n"
        "Pin0_AdjustCurveCtrlPointNum=2\n"
        "Pin0_AdjustCurveCtrlPoint0_X=0\n"
        "Pin0_AdjustCurveCtrlPoint0_Y=0\n"
        "Pin0_AdjustCurveCtrlPoint1_X=255\n"
        "Pin0_AdjustCurveCtrlPoint1_Y=255\n"
        "Pin1_Convert=1\n"
        "Pin1_OutPinPWMType=2\n"
        "Pin1_XResolution=100\n"
        "Pin1_YResolution=63\n"
        "Pin2_Convert=1\n"
        "Pin2_OutPinPWMType=2\n"
        "Pin2_XResolution=100\n"
        "Pin2_YResolution=63\n"
        "Pin3_Convert=1\n"
        "Pin3_OutPinPWMType=1\n"
        "Pin3_XResolution=100\n"
        "Pin3_YResolution=255\n"
        "Pin4_Convert=1\n"
        "Pin4_OutPinPWMType=1\n"
        "Pin4_XResolution=100\n"
        "Pin4_YResolution=127\n"
        "Pin5_Convert=1\n"
        "Pin5_OutPinPWMType=1\n"
        "Pin5_XResolution=100\n"
        "Pin5_YResolution=31\n";
    SeedText("tablegen", "section.ini", groups);
    SeedText("tablegen", "no-mixing.ini", groups + "WavLenColorLEDMixEn=0\n");
    SeedText("tablegen", "group-count.ini", groups + "DynamicCurveGroupNum=3\n");
    SeedText("tablegen", "group-type.ini", groups + "Pin2_OutPinPWMType=1\n");
    SeedText("tablegen", "wavelength.ini", groups + "LEDWaveLength_R=5\n");
}

void JobSeeds() {
    Json::Value root(Json::objectValue);
    root["TwpProj"] = "/p/game.twp";
    root["SynLib"]["SilConEn"] = true;
    root["SynLib"]["SilLen"] = 20;
    root["SynLib"]["PcmRng"] = 3;
    root["Vexilon"] = Json::Value(Json::objectValue);
    Json::Value entry(Json::objectValue);
    entry["ResFile"] = "/p/a.wav";
    entry["Fmt"] = 5;
    entry["BitRate"] = 1.5;
    entry["ReSmp"] = 8000;
    entry["LocIdx"] = 1u;
    root["ResInfo"].append(entry);
    entry["ResFile"] = "/p/b.wav";
    entry["Fmt"] = 9;
    entry["Loop"] = true;
    root["ResInfo"].append(entry);
    for (const char* folder : {"converter", "takejob"}) {
        SeedText(folder, "two-jobs.json", StyledDocumentText(root));
        SeedText(folder, "compact.json", CompactDocumentText(root));
        SeedText(folder, "empty-queue.json", "{\"ResInfo\": []}");
        SeedText(folder, "broken.json", "{\"ResInfo\": [");
        SeedText(folder, "array-root.json", "[1]");
    }
    // A member of the wrong type for every refusal of the settings, the queue and the entry.
    const struct {
        const char* name;
        std::vector<const char*> path;
    } wrongs[] = {
        {"vexilon", {"Vexilon"}},       {"synlib", {"SynLib"}},          {"silconen", {"SynLib", "SilConEn"}},
        {"sillen", {"SynLib", "SilLen"}}, {"pcmrng", {"SynLib", "PcmRng"}}, {"twpproj", {"TwpProj"}},
        {"resinfo", {"ResInfo"}},
    };
    for (const auto& wrong : wrongs) {
        Json::Value bad = root;
        Json::Value* at = &bad;
        for (const char* member : wrong.path) at = &(*at)[member];
        *at = wrong.path.back() == std::string("TwpProj") ? Json::Value(7) : Json::Value("text");
        for (const char* folder : {"converter", "takejob"}) SeedText(folder, std::string("wrong-") + wrong.name + ".json", CompactDocumentText(bad));
    }
    for (const char* member : {"", "ResFile", "Fmt", "Loop", "Eq", "BitRate", "BstVol", "ReSmp", "LocIdx", "ResIdx"}) {
        Json::Value bad = root;
        Json::Value& first = bad["ResInfo"][0];
        if (*member == 0) first = Json::Value(3);
        else first[member] = std::string(member) == "ResFile" ? Json::Value(7) : Json::Value("text");
        const std::string name = std::string("wrong-entry-") + (*member ? member : "object") + ".json";
        for (const char* folder : {"converter", "takejob"}) SeedText(folder, name, CompactDocumentText(bad));
    }
}

}  // namespace


// The readers of project and tool files, the build output and the open-message line: a seed for
// every way each one reads or refuses (the folders' reaches.txt name them).
void ProjectFileSeeds() {
    std::string deepIf;
    for (int i = 0; i < 300; ++i) deepIf += "#if 1\n";
    SeedText("hdrscan", "declarations.c", "#define N 4\nint a;\nextern int twice(int x);\nstatic char buf[N];\n");
    SeedText("hdrscan", "error.c", "int a;\n#error stop here\nint b;\n");
    SeedText("hdrscan", "missing-include.c", "#include \"nothere.h\"\nint b;\n");
    SeedText("hdrscan", "deep-if.c", deepIf + "int deep;\n");
    SeedText("hdrscan", "rejected.c", "int a;\ntypedef int T;\nint late;\n");
    SeedText("hdrscan", "long-line.c", "int x;\nint " + std::string(65536, 'a') + ";\n");
    std::string longExpansion = "#define A v";
    for (int i = 0; i < 300; ++i) longExpansion += " + v";
    longExpansion += "\n#define B";
    for (int i = 0; i < 150; ++i) longExpansion += " A";
    SeedText("hdrscan", "long-expansion.c", longExpansion + "\nint a = B;\nint after;\n");
    // A name in the same hash bucket as a shorter defined macro's name (see the target's ASan options).
    SeedText("hdrscan", "macro-bucket.c", "#define N\n" + std::string(52, 'a') + "f");
    // Read as a compiler reads them: a byte-order mark, a #line the preprocessor skips or takes from
    // a macro, a digraph directive; and a directive in a macro's arguments, which is refused.
    SeedText("hdrscan", "byte-order-mark.c", "\xEF\xBB\xBF#define M 7\n/* c */\nint m = M;\n");
    SeedText("hdrscan", "line-directives.c",
             "#if 0\n#line 1000\n#endif\n#define LN 50\n#line LN\nint a = __LINE__;\n#define X 1\nint b = __LINE__;\n");
    SeedText("hdrscan", "digraph.c", "%:define X 1\n%:if X\nint a<:2:> = <% X %>;\n%:endif\n");
    SeedText("hdrscan", "directive-in-arguments.c", "#define G(x,y) x y\nint g = G(1,\n#define Z 3\n2);\n");

    const char* head = "[Project]\nBodyName=Demo\nResourceDirectory1=./Sounds\n[Build]\nSilConEn=1\nSilLen=12\n";
    SeedText("twp", "project.twp",
             std::string(head) + "[Resources]\nRes1=hello.wav, 4, 8000, 0, 0, 0\nRes2=tone.wav, 10, 0, 1.5, 1, 1\n"
                                 "[Json]\nVexilon={\"a\": 1}\n[Audio - Internal Instrument Definition Table File]\n"
                                 "File1=./Table.json\n");
    SeedText("twp", "short-resource.twp", std::string(head) + "[Resources]\nRes1=hello.wav, 4\n");
    SeedText("twp", "bad-resource.twp", std::string(head) + "[Resources]\nRes1=hello.wav, x, 8000, 0, 0, 0\n");
    SeedText("twp", "bad-json.twp", std::string(head) + "[Json]\nVexilon={\"a\": \n");

    SeedText("filemapping", "FileMapping.txt",
             "\xEF\xBB\xBFInfo1_VResName=\"V1\"\r\nInfo1_OriginFileFullPath=\"/p/a.wav\"\r\nInfo2_VResName=V2\r\n");
    SeedText("filemapping", "unpaired.txt", "Info1_VResName=V1\nInfo2_OriginFileFullPath=/p/b.wav\nInfo=x\n");

    SeedText("iomap", "IOMap.ini", "[Register Mapping]\nIOPort=PA, PB; PC\nPA=0x7000\nPB=0x7008\nPC=7010h\n");
    SeedText("iomap", "empty.ini", "[Register Mapping]\nOther=1\n");

    SeedText("buildline", "build.txt",
             "Information: (3/10) a.wav\nInformation: converting\nWarning: low level\nx Error: y Warning: z\n"
             "Debug: step\nplain text\n\nError:\nError: cannot open a.wav\n");

    SeedText("eqpreset", "eq.ini", "[EQ0]\nGain = -2.5\nBand1 = 250, 3\nBand2 = 4000, -6\n");
    SeedText("eqpreset", "bad-band.ini", "[EQ0]\nBand1 = 0, 3\n[EQ1]\nBand1 = 100, 99\n");
    SeedText("eqpreset", "bad-gain.ini", "[EQ0]\nGain = 60\n");

    SeedText("sbp", "project.sbp", "[Project_Status]\nEnforceRebuild=1\n[Json]\nVexilon={\"IO\": {\"Pins\": [1, 2]}}\n");
    SeedText("sbp", "array.sbp", "[Json]\nVexilon=[1, 2]\n");
    SeedText("sbp", "broken.sbp", "[Json]\nVexilon={\"a\": }\n");
    SeedText("sbp", "deep.sbp", "[Json]\nVexilon=" + std::string(1001, '[') + std::string(1001, ']') + "\n");
    SeedText("sbp", "none.sbp", "[Project_Status]\nEnforceRebuild=0\n");

    SeedText("openmessage", "open", "/HOME/user/Sounds/Demo.sbp\n");
    SeedText("openmessage", "other", "  /home/user/Other.sbp  \r\nmore\n");
    SeedText("openmessage", "no-line", "/home/user/Sounds/Demo.sbp");

    SeedText("proptemplate", "template.json",
             "{\"AllProperty\": [{\"ID\": 1, \"Name\": \"Attack\", \"UnitType\": \"Float\", \"UnitFormat\": \"%d\"},"
             " {\"ID\": 7, \"Name\": \"Mode\", \"UnitType\": \"String\", \"UnitRange\": \"a,b\"}],"
             " \"SupportProperty\": \"1, 7, 999\", \"DefaultWavInfo\": [{\"Wave_Key\": \"C4\"}]}");
    SeedText("proptemplate", "broken.json", "{\"AllProperty\": [");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds OUTDIR\n");
        return 2;
    }
    g_out = argv[1];
    WavSeeds();
    CodecSeeds();
    CipherSeeds();
    MidiSeeds();
    TextSeeds();
    JobSeeds();
    OtherSeeds();
    ProjectFileSeeds();
    WaveTableSeeds();
    TableGenSeeds();
    if (!g_ok) std::fprintf(stderr, "fuzzseeds: some seeds could not be written\n");
    return g_ok ? 0 : 1;
}
