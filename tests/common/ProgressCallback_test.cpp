/*
 * Tests C_ProgressCallbackAgent, which turns counted units of work into calls on an
 * I_ProgressCallback sink. The caller calls Begin(units), then Step once per unit or per batch,
 * then Finish(result). Recorder logs what the sink sees, and the expected sequences show Begin,
 * one percentage each time the integer percent changes, another 100 from Finish and then End with
 * the result.
 */
#include "common/ProgressCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the calls as "B", the percentages and "E<result>".
class Recorder : public I_ProgressCallback {
public:
    void Begin() override { calls.push_back("B"); }
    void SetPercent(int percent) override {
        calls.push_back(std::to_string(percent));
        percents.push_back(percent);
    }
    void End(int result) override { calls.push_back("E" + std::to_string(result)); }
    std::vector<std::string> calls;
    std::vector<int> percents;
};

// Steps until done reaches units, so 10 units in steps of 4 make three steps (4, 8, 12), and the
// third is capped at 100.
std::vector<std::string> DriveAgent(std::uint64_t units, std::uint64_t stepSize = 1, int result = 0) {
    Recorder sink;
    C_ProgressCallbackAgent agent(&sink);
    agent.Begin(units);
    for (std::uint64_t done = 0; done < units; done += stepSize) agent.Step(stepSize);
    agent.Finish(result);
    return sink.calls;
}

}  // namespace

TEST(ProgressCallback, SequencesForSmallCounts) {
    struct Case {
        std::uint64_t units, step;
        std::vector<std::string> calls;
    } cases[] = {
        {3, 1, {"B", "33", "66", "100", "100", "E0"}},
        {1, 1, {"B", "100", "100", "E0"}},
        {0, 1, {"B", "100", "E0"}},                      // nothing to do still ends at 100
        {10, 4, {"B", "40", "80", "100", "100", "E0"}},  // the last step overshoots and is capped
    };
    for (const auto& c : cases) EXPECT_EQ(DriveAgent(c.units, c.step), c.calls) << c.units;
}

TEST(ProgressCallback, ThousandUnitsReportEveryPercentOnceThenTheFinalHundred) {
    std::vector<std::string> calls = DriveAgent(1000, 1, 7);
    // One Begin, each of 1 to 100 once although ten units pass per percent, Finish's 100, then E7.
    ASSERT_EQ(calls.size(), 1u + 100u + 1u + 1u);
    EXPECT_EQ(calls.front(), "B");
    for (int p = 1; p <= 100; ++p) EXPECT_EQ(calls[static_cast<size_t>(p)], std::to_string(p));
    EXPECT_EQ(calls[101], "100");
    EXPECT_EQ(calls[102], "E7");
}

TEST(ProgressCallback, PercentagesNeverGoDownForAwkwardCounts) {
    // Counts that do not divide 100 evenly must still rise monotonically and reach 100 on the last
    // Step, before Finish repeats it.
    for (std::uint64_t units : {7ULL, 99ULL, 101ULL, 333ULL, 4097ULL, 1000003ULL}) {
        Recorder sink;
        C_ProgressCallbackAgent agent(&sink);
        agent.Begin(units);
        for (std::uint64_t i = 0; i < units; ++i) agent.Step();
        agent.Finish();
        ASSERT_GE(sink.percents.size(), 2u);
        for (size_t i = 1; i < sink.percents.size(); ++i) EXPECT_LE(sink.percents[i - 1], sink.percents[i]) << units;
        EXPECT_EQ(sink.percents.back(), 100);
        EXPECT_EQ(sink.percents[sink.percents.size() - 2], 100) << units;  // every unit done reaches 100
    }
}

TEST(ProgressCallback, WithoutASinkNothingHappens) {
    // With a null sink all three calls are allowed, and the agent records no percentage.
    C_ProgressCallbackAgent agent(nullptr);
    agent.Begin(10);
    agent.Step(5);
    agent.Finish();
    EXPECT_EQ(agent.LastPercent(), 0);
}
