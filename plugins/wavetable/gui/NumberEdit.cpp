/*
 * Filters the characters typed into a line edit and turns Enter into a commit callback. Return or
 * Enter is swallowed, and a copy of commit_ is posted so it runs after key handling finishes.
 * Other printable text reaches QLineEdit only if every character passes Accepts under the current
 * decimal_.
 */
#include "NumberEdit.h"

#include <QKeyEvent>

#include <algorithm>

namespace wavetable {

CMyNumberEdit::CMyNumberEdit(QWidget* parent) : QLineEdit(parent) {}

bool CMyNumberEdit::Accepts(char16_t code, int decimal) {
    if (code >= u'0' && code <= u'9') return true;
    return decimal == 1 && code >= 45;
}

void CMyNumberEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (commit_)
            QMetaObject::invokeMethod(
                this, [commit = commit_] { commit(); }, Qt::QueuedConnection);
        return;
    }
    const QString text = event->text();
    // Keys with empty or non-printable text, such as arrows, Backspace or shortcuts, always reach
    // the base class.
    const bool printable = !text.isEmpty() && text.front().isPrint();
    if (printable && !std::all_of(text.begin(), text.end(), [this](QChar c) { return Accepts(c.unicode(), decimal_); }))
        return;  // dropped
    QLineEdit::keyPressEvent(event);
}

}  // namespace wavetable
