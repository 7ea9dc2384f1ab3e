/*
 * Creates and deletes the repository's nine lists; the source-file index is built first and given
 * to each of the eight record lists as their shared context.
 */
#include "ResInfoRepository.h"

// Members are initialized in declaration order, not in the order written here; m_srcFiles is
// declared first, so it is already built when the later initializers pass it on.
C_ResInfoRepository::C_ResInfoRepository()
    : m_srcFiles(new C_PrjStatSrcFileInfoList),
      m_resources(new C_PrjStatResInfoList("Resource Info", m_srcFiles)),
      m_audioEquations(new C_PrjStatAudioEquInfoList("Audio Equation Info", m_srcFiles)),
      m_labelCalls(new C_PrjStatLabelCallInfoList("Label Call Info", m_srcFiles)),
      m_sections(new C_PrjStatSectionInfoList("Section Info", m_srcFiles)),
      m_ramAllocations(new C_PrjStatRamAllocateInfoList("RAM Allocate Info", m_srcFiles)),
      m_extResources(new C_PrjStatResInfoList("Ext Storage Resource Info", m_srcFiles)),
      m_extAudioEquations(new C_PrjStatAudioEquInfoList("Ext Storage Audio Equation Info", m_srcFiles)),
      m_binaries(new C_PrjStatBinInfoList("Binary Info", m_srcFiles)) {}

C_ResInfoRepository::~C_ResInfoRepository() {
    delete m_binaries;
    delete m_srcFiles;
    delete m_extAudioEquations;
    delete m_extResources;
    delete m_ramAllocations;
    delete m_sections;
    delete m_labelCalls;
    delete m_audioEquations;
    delete m_resources;
}
