// irscan on a fixture folder: the admitted protocols with their defaults, and its refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFileText;

namespace {

// The built irscan binary under the test build directory.
std::string Tool() { return std::string(TEST_BUILD_DIR) + "/tools/bin/irscan"; }

// Protocol file text in the form irscan reads; only the name and the CustomerID1 value vary
// between calls.
std::string Protocol(const char* name, const char* customer) {
    return std::string("[IRProtocol]\nProtocol_KDQ=1\nProtocol_Implementation=0\nCustomerID1=") + customer +
           "\nName=" + name +
           "\nCarrierFreq1=38K, 38000\nCarrierFreq2=40K, 40000\nDefaultCarrierFreq=1\nModulation1=Low, "
           "eIR_MODULATION_LOW\nDataBit1=32, 32\nParityMethod1=None, eIR_PARITY_NONE\nTxPin1=PA.0, 0, 0\n"
           "BitFormatHead=9000, 4500\n";
}

TEST(IrScan, ListsTheAdmittedProtocols) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "IR");
    WriteFileText(dir.file("IR/nec.ir"), Protocol("NEC", "0"));
    WriteFileText(dir.file("IR/rc5.ir"), Protocol("RC5", "7"));

    // For customer 9 only NEC, whose customer id is 0, is listed; RC5, tied to customer 7, is not.
    // Customer 7 gets both, as the second run checks.
    auto run = RunProgram(Tool(), {dir.path().string(), "9"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("1 protocol(s) for customer 9"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("NEC (Protocol_KDQ 1, Protocol_Implementation 0)"), std::string::npos);
    // DefaultCarrierFreq=1 puts the star on the second listed frequency, 40K, so that index counts
    // from 0.
    EXPECT_NE(run.output.find("CarrierFreq: 38K=38000 *40K=40000"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TxPin: *PA.0=0:0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Head=9000/4500"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("RC5"), std::string::npos);

    run = RunProgram(Tool(), {dir.path().string(), "7"});
    EXPECT_NE(run.output.find("2 protocol(s)"), std::string::npos) << run.output;
}

TEST(IrScan, Refusals) {
    TempDir dir;
    // No arguments or a non-numeric customer is a usage error (exit 2); a folder alone gives exit
    // 1 instead.
    EXPECT_EQ(RunProgram(Tool(), {}).exitCode, 2);
    EXPECT_EQ(RunProgram(Tool(), {dir.path().string(), "x1"}).exitCode, 2);
    EXPECT_EQ(RunProgram(Tool(), {dir.path().string()}).exitCode, 1);
}

}  // namespace
