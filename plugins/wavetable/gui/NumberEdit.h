// CMyNumberEdit: the line edit the page opens over a number cell of the sample list. It takes
// digits (and, with the decimal flag, every character from '-' upwards, so signs, points and
// letters; never '+' or ','), and Enter posts the commit to the page.
#pragma once

#include <QLineEdit>

#include <functional>

namespace wavetable {

class CMyNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMyNumberEdit(QWidget* parent);

    void SetDecimal(int decimal) { decimal_ = decimal; }
    int Decimal() const { return decimal_; }
    // Called (posted, after the key has been handled) when Enter is pressed; none = no commit.
    void SetCommit(std::function<void()> commit) { commit_ = std::move(commit); }

    // The character rule alone.
    static bool Accepts(char16_t code, int decimal);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int decimal_ = 0;
    std::function<void()> commit_;
};

}  // namespace wavetable
