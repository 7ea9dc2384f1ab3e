// The keys of the two project files that several programs read and write, spelled once:
//
//   the workbench's project file (.sbp; the workbench writes it, the pages and the command-line
//   build read it):
//     [Project_Info]    Device, Version, UseTonewrightType
//     [TonewrightPrj]   PrjPath ("relative,absolute" of the tool project)
//     [OutputPath]      IOPath, VXLPath
//     [Project_Status]  EnforceRebuild
//     [Audio - Internal Instrument Definition Table File]  ExtFile1 (the wave table's JSON)
//   the tool project (.twp; the workbench and the wave-table page write it, the page's import and
//   the build tool read it):
//     [Project]                        ResourceDirectory1.., BodyName, KDQVersion
//     [DefaultCodecSettings]           IDTFormat, WTBL_GEN
//     [Audio - Internal Instrument Definition Table File]  File1, ExtFile1..
//     [Resources]                      Res0..
//
//   WriteProfileString(sbp, projectfile::kInfoSection, projectfile::kDevice, "KV3310");
//   twp.GetString(toolproject::kProjectSection, toolproject::ResourceDirectoryKey(1).c_str(), "");
#pragma once

#include <cstddef>
#include <string>

namespace toolproject {

inline constexpr char kProjectSection[] = "Project";
// ResourceDirectory0 is the resource page's (the designer's own folder); ResourceDirectory1,
// ResourceDirectory2, ... are the wave-table page's, deleted and written again by each of its
// applies and builds (up to 50).
inline constexpr char kResourceDirectory[] = "ResourceDirectory";
inline constexpr int kResourceDirectoryKeys = 50;
inline constexpr char kBodyName[] = "BodyName";
inline constexpr char kKdqVersion[] = "KDQVersion";

// The folder beside the tool project where the workbench links a build's samples; its
// "FileMapping.txt" names what each link stands for.
inline constexpr char kLinkFolderName[] = "AudioResVLink";

inline constexpr char kCodecSection[] = "DefaultCodecSettings";
inline constexpr char kIdtFormat[] = "IDTFormat";
inline constexpr char kTableGenerate[] = "WTBL_GEN";

// The wave table's files: File1 the .idt text, ExtFile1.. its JSON (the project file keeps the
// same section for the JSON).
inline constexpr char kTableSection[] = "Audio - Internal Instrument Definition Table File";
inline constexpr char kTableFile[] = "File1";
inline constexpr char kTableJsonFile[] = "ExtFile";

// Res0, Res1, ...: the resource list, one "file, format, resample, boost, loop, eq" each.
inline constexpr char kResourcesSection[] = "Resources";
inline constexpr char kResource[] = "Res";

inline std::string ResourceDirectoryKey(int n) { return kResourceDirectory + std::to_string(n); }
inline std::string ResourceKey(size_t n) { return kResource + std::to_string(n); }

}  // namespace toolproject

namespace projectfile {

inline constexpr char kInfoSection[] = "Project_Info";
inline constexpr char kDevice[] = "Device";
inline constexpr char kVersion[] = "Version";
inline constexpr char kUseToolType[] = "UseTonewrightType";

inline constexpr char kToolProjectSection[] = "TonewrightPrj";
inline constexpr char kToolProjectPath[] = "PrjPath";

inline constexpr char kOutputPathSection[] = "OutputPath";
inline constexpr char kIoPath[] = "IOPath";
inline constexpr char kVxlPath[] = "VXLPath";

inline constexpr char kStatusSection[] = "Project_Status";
inline constexpr char kEnforceRebuild[] = "EnforceRebuild";

}  // namespace projectfile
