// Message boxes in tests: while a BoxRecorder lives it is the box hook, so no box blocks or
// reaches standard error. Every box shown is kept in `shownBoxes` (text, caption, type, whether an
// owner window was given) and answered with the next of `boxAnswers`, then with the recorder's
// answer (kDefaultButton: the box's default button). The previous hook comes back when it goes.
//
//   testing_support::BoxRecorder boxes(platform::IDYES);
//   RunSomething();
//   EXPECT_EQ(testing_support::BoxTexts(), std::vector<std::string>{"Saved."});
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace testing_support {

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned int type = 0;
    bool owned = false;
};

inline constexpr int kDefaultButton = 0;

// The boxes shown since the recorder started (or since a test cleared them), first to last.
inline std::vector<ShownBox> shownBoxes;
// The answers of the next boxes, in order; the recorder's answer once they are used up.
inline std::deque<int> boxAnswers;
inline int boxAnswer = kDefaultButton;

inline std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const ShownBox& box : shownBoxes) texts.push_back(box.text);
    return texts;
}

// The last box shown; an empty one when none was.
inline ShownBox LastBox() { return shownBoxes.empty() ? ShownBox{} : shownBoxes.back(); }

class BoxRecorder {
public:
    explicit BoxRecorder(int answer = kDefaultButton) : previous_(platform::SetMessageBoxHook(&Record)) {
        shownBoxes.clear();
        boxAnswers.clear();
        boxAnswer = answer;
    }
    ~BoxRecorder() { platform::SetMessageBoxHook(previous_); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    static int Record(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                      unsigned int type) {
        shownBoxes.push_back({text, caption, type, owner != nullptr});
        if (!boxAnswers.empty()) {
            const int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        }
        return boxAnswer == kDefaultButton ? platform::DefaultButton(type) : boxAnswer;
    }

private:
    platform::MessageBoxHook previous_;
};

}  // namespace testing_support
