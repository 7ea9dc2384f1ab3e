#include "QtMessageBox.h"

#include "workbench/PluginHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <iterator>

namespace {

QPointer<QWidget> g_owner;

// Buttons of each box kind and the answer each gives, in the order the default-button bits count.
struct S_Button {
    QMessageBox::StandardButton button;
    int answer;
};
struct S_Kind {
    S_Button buttons[3];
    int count;
};
constexpr S_Kind kKinds[] = {
    {{{QMessageBox::Ok, platform::IDOK}}, 1},
    {{{QMessageBox::Ok, platform::IDOK}, {QMessageBox::Cancel, platform::IDCANCEL}}, 2},
    {{{QMessageBox::Abort, platform::IDABORT},
      {QMessageBox::Retry, platform::IDRETRY},
      {QMessageBox::Ignore, platform::IDIGNORE}},
     3},
    {{{QMessageBox::Yes, platform::IDYES},
      {QMessageBox::No, platform::IDNO},
      {QMessageBox::Cancel, platform::IDCANCEL}},
     3},
    {{{QMessageBox::Yes, platform::IDYES}, {QMessageBox::No, platform::IDNO}}, 2},
    {{{QMessageBox::Retry, platform::IDRETRY}, {QMessageBox::Cancel, platform::IDCANCEL}}, 2},
};

QMessageBox::Icon IconOf(unsigned int type) {
    switch (type & 0xF0) {
    case platform::MB_ICONERROR: return QMessageBox::Critical;
    case platform::MB_ICONQUESTION: return QMessageBox::Question;
    case platform::MB_ICONWARNING: return QMessageBox::Warning;
    case platform::MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box whose Escape and title-bar x put the question off. Qt takes them for the No of a Yes/No
// box (the one button that rejects), so a "save the changes?" closed that way would drop them;
// here the question closes unanswered and the caller does nothing now.
class QuestionBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool PutOff() const { return putOff_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            putOff_ = true;
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (clickedButton() == nullptr) putOff_ = true;
        QDialog::closeEvent(event);
    }

private:
    bool putOff_ = false;
};

int QtBox(platform::WindowHandle owner, const std::string& text, const std::string& caption, unsigned int type) {
    // A box belongs to the window's thread: a question from a worker is answered as on a console.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return platform::ConsoleMessageBox(owner, text, caption, type);
    const unsigned int kind = type & 0xF;
    if (kind >= std::size(kKinds)) return platform::IDOK;
    const S_Kind& row = kKinds[kind];
    QuestionBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                    g_owner.data());
    for (int i = 0; i < row.count; ++i) box.addButton(row.buttons[i].button);
    const int defaultIndex = static_cast<int>((type >> 8) & 0xF);
    box.setDefaultButton(row.buttons[defaultIndex < row.count ? defaultIndex : 0].button);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    // Put off: the box's Cancel, or its only button.
    if (box.PutOff()) return row.count == 1 ? row.buttons[0].answer : platform::IDCANCEL;
    for (int i = 0; i < row.count; ++i)
        if (row.buttons[i].button == chosen) return row.buttons[i].answer;
    return row.count == 1 ? row.buttons[0].answer : platform::IDCANCEL;
}

}  // namespace

void InstallQtMessageBoxes(QWidget* owner) {
    g_owner = owner;
    platform::SetMessageBoxHook(owner ? QtBox : nullptr);
    PluginHost::LendMessageBox(owner ? QtBox : nullptr);
}
