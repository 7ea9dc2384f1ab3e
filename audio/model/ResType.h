// E_ResType: the number of an audio file format. The same number names the format in the
// converter's job field "Fmt", in the format registry (detection, open) and in SaveAs; 2 is a
// plain WAV file. A value without an enumerator has no file class: nothing opens or saves it.
#pragma once

enum E_ResType : int {
    RT_SRC = 1,        // "WPCM" source PCM
    RT_WAV = 2,        // RIFF WAVE
    RT_WAM = 3,        // "WADM" ADPCM stream
    RT_WMD = 4,        // "WMDM" with the 24-byte header
    RT_APM = 5,        // "WAPM" / "WNAP"
    RT_MPM = 6,        // "WMPM" container
    RT_W326WMD = 7,    // "WMD5"
    RT_PC8 = 8,        // "WPC8"
    RT_P10 = 12,       // "WP10"
    RT_ENSRC = 13,     // "WPCM" with scrambled samples
    RT_APM6BIT = 14,   // "WAP6"
    RT_MDM = 15,       // "WMDM" with the 62-byte container header
    RT_CLP3 = 16,      // "WCP3"
    RT_MDM6BIT = 17,   // "WMD6"
    RT_EAM = 18,       // "WEAM"
    RT_EMM = 19,       // "WEMM"
    RT_E2A = 20,       // "WE2A"
    RT_LP8 = 21,       // "WLP8"
    RT_CLP1 = 22,      // "WCP1"
    RT_CLP2 = 23,      // "WCP2"
    RT_PAM = 24,       // "WPAM"
    RT_MCLP = 27,      // "WMCP"
    RT_SBD = 28,       // "WSBD", "OSBC"
    RT_WLPC = 29,      // "WLPC"
    RT_P16 = 30,       // "WP16"
    RT_ESB = 37,       // "WESB"
    RT_S08 = 39,       // "WS08"
    RT_S16 = 40,       // "WS16"
    RT_SAM = 41,       // "WSAM" two-channel ADPCM
    RT_SMM = 42,       // "WSMM" two-channel MDPCM
    RT_W374MPM = 43,   // "W74M"
    RT_W374PCM = 44,   // "W74P"
    RT_MVCLP = 46,     // "WMVP"
    RT_MD4 = 47,       // "WMD4"
    RT_MDR = 48,       // "NMDR"
    RT_W374PCR = 49,   // "W74R"
    RT_NM4 = 50,       // "WNM4"
    RT_MD4S = 51,      // "MD4S"
    RT_NM4S = 52,      // "NM4S"
    RT_N434MD4 = 53,   // "W74D"
    RT_N434NM4 = 56,   // "W74N"
    RT_N434HPCM = 57,  // "N34P"
    RT_N434HPCR = 58,  // "N34R"
};
