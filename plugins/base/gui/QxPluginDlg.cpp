#include "QxPluginDlg.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pluginbase {

namespace {

// Keeps an editor's focus loss from its delegate while its value is handed over: a refusal's box
// takes the focus, and the delegate would close the editor on it, the text typed gone with it.
class FocusOutGuard : public QObject {
public:
    explicit FocusOutGuard(QWidget* editor) : editor_(editor) { editor->installEventFilter(this); }
    ~FocusOutGuard() override {
        if (editor_) editor_->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::FocusOut; }

private:
    QPointer<QWidget> editor_;
};

// Keeps a refused editor open while its window is not active: the window's focus comes back to it
// with the window, and the delegate would hand over (and refuse) the same text once more as the
// window lost the focus to the refusal's box, which the X server may tell after the box closed.
class RefusedEditorKeeper : public QObject {
public:
    explicit RefusedEditorKeeper(QWidget* editor) : QObject(editor) { editor->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
    }
};

}  // namespace

CQxPluginDlg::CQxPluginDlg(int templateId, QWidget* parent) : QWidget(parent), templateId_(templateId) {}

int CQxPluginDlg::CreatePluginWindow() {
    errno = 0;
    if (!OnInitDialog()) {
        Boxes().Show(GetSystemErrorText(), QStringLiteral("Failed to load plugin, create UI fail."),
                     PLUGIN_LEVEL_ERROR);
        return 0;
    }
    setVisible(visibleOnCreate_ == 1);
    return 1;
}

void CQxPluginDlg::FillParent() {
    QWidget* area = parentWidget();
    if (area == nullptr) return;
    area->removeEventFilter(this);
    area->installEventFilter(this);
    setGeometry(area->rect());
}

bool CQxPluginDlg::eventFilter(QObject* watched, QEvent* event) {
    // The page keeps the corner the host placed it at (a host may inset it) and reaches the
    // area's right and bottom edges, so a host that lays its pages out itself is not overridden.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        const QRect area = parentWidget()->rect();
        setGeometry(QRect(geometry().topLeft(), area.bottomRight()));
    }
    return QWidget::eventFilter(watched, event);
}

bool CQxPluginDlg::CommitOpenEditor(QAbstractItemView* view, const std::function<bool()>& refused) {
    if (view == nullptr || view->model() == nullptr) return true;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return true;
    // The editor sits on a cell of the current row (the row is current while it is edited).
    for (int column = 0; column < view->model()->columnCount(current.parent()); ++column) {
        const QModelIndex cell = current.siblingAtColumn(column);
        QWidget* editor = view->indexWidget(cell);
        QAbstractItemDelegate* delegate = view->itemDelegateForIndex(cell);
        // (A persistent editor is handed over as well; the view keeps it open when asked to close it.)
        if (editor == nullptr || delegate == nullptr) continue;
        // The delegate's own signals: the view hands the value over and closes the editor as it
        // does on Return.
        {
            const FocusOutGuard guard(editor);
            emit delegate->commitData(editor);
        }
        if (refused && refused()) {
            const QObjectList& kept = editor->children();
            if (std::none_of(kept.begin(), kept.end(),
                             [](const QObject* child) { return dynamic_cast<const RefusedEditorKeeper*>(child); }))
                new RefusedEditorKeeper(editor);
            editor->setFocus();
            return false;
        }
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }
    return true;
}

void CopyCaption(const QString& caption, char16_t* buffer, int capacity) {
    if (buffer == nullptr || capacity < 1) return;
    const qsizetype chars = std::min<qsizetype>(caption.size(), capacity - 1);
    std::memcpy(buffer, caption.utf16(), static_cast<size_t>(chars) * sizeof(char16_t));
    buffer[chars] = u'\0';
}

}  // namespace pluginbase
