#include "QtMessageBox.h"

#include <QMessageBox>
#include <QPointer>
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

int QtBox(platform::WindowHandle, const std::string& text, const std::string& caption, unsigned int type) {
    const unsigned int kind = type & 0xF;
    if (kind >= std::size(kKinds)) return platform::IDOK;
    const S_Kind& row = kKinds[kind];
    QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                    g_owner.data());
    for (int i = 0; i < row.count; ++i) box.addButton(row.buttons[i].button);
    const int defaultIndex = static_cast<int>((type >> 8) & 0xF);
    box.setDefaultButton(row.buttons[defaultIndex < row.count ? defaultIndex : 0].button);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (int i = 0; i < row.count; ++i)
        if (row.buttons[i].button == chosen) return row.buttons[i].answer;
    // Closed without a button: the box's cancel or its only button.
    return row.count == 1 ? row.buttons[0].answer : platform::IDCANCEL;
}

}  // namespace

void InstallQtMessageBoxes(QWidget* owner) {
    g_owner = owner;
    platform::SetMessageBoxHook(owner ? QtBox : nullptr);
}
