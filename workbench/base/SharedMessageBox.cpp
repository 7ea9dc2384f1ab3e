/*
 * Passes a message-box function pointer between modules as a quintptr in a dynamic property of the
 * Qt application object, looked up at each question, with the console box as fallback.
 */
#include "SharedMessageBox.h"

#include <QCoreApplication>
#include <QVariant>

namespace workbench_base {

namespace {
// A dynamic property of the application object: every module sees the same one.
constexpr const char* kSharedBoxProperty = "soundbench.messageBox";
}  // namespace

void ShareMessageBox(platform::MessageBoxHook box) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // An empty QVariant withdraws the box: reading it back yields 0, which SharedMessageBox turns
    // into null.
    app->setProperty(kSharedBoxProperty, box ? QVariant::fromValue(reinterpret_cast<quintptr>(box)) : QVariant());
}

platform::MessageBoxHook SharedMessageBox() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return nullptr;
    const quintptr box = app->property(kSharedBoxProperty).value<quintptr>();
    return reinterpret_cast<platform::MessageBoxHook>(box);
}

int AskSharedMessageBox(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                        unsigned int type) {
    if (const platform::MessageBoxHook box = SharedMessageBox()) return box(owner, text, caption, type);
    // Also reached when no Qt application exists, since the lookup then answers null.
    return platform::ConsoleMessageBox(owner, text, caption, type);
}

void AskThroughSharedMessageBox() { platform::SetMessageBoxHookIfNone(&AskSharedMessageBox); }

}  // namespace workbench_base
