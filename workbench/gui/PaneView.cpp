#include "PaneView.h"

#include "interfaces/ReadableInk.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr int kWheelNotch = 120;

// The row's colour, made readable on the list's background (a dark look's included).
QColor ColourOf(int kind, const QColor& background) {
    const uint32_t colour = PaneModel::ColourOfKind(kind);
    if (colour == PaneModel::kSystemTextColour) return {};
    return ReadableInk(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF),  // COLORREF 0x00BBGGRR
                       background);
}

bool IsCopyOrSelectAll(const QKeyEvent* key) {
    return key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_A || key->key() == Qt::Key_C);
}

}  // namespace

PaneView::PaneView(FrameController& controller, FrameView::Pane pane, QWidget* parent)
    : QListWidget(parent), m_controller(controller), m_pane(pane) {
    setObjectName(pane == FrameView::Pane::Output ? QStringLiteral("outputList") : QStringLiteral("debugList"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every row takes one size (see Refresh), so laying the list out after rows were added costs
    // no measuring of each row, however long the build's output grows.
    setUniformItemSizes(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_controller.OnLocateRow(m_pane, row(item)); });
}

const PaneModel& PaneView::Model() const {
    return m_pane == FrameView::Pane::Output ? m_controller.OutputPane() : m_controller.DebugPane();
}

void PaneView::Refresh() {
    const auto& rows = Model().Rows();
    if (static_cast<size_t>(count()) > rows.size()) {
        clear();
        m_widest = QSize();
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QListWidgetItem* item = nullptr;
    for (size_t i = static_cast<size_t>(count()); i < rows.size(); ++i) {
        item = new QListWidgetItem(Model().RowText(i), this);
        const QColor colour = ColourOf(rows[i].kind, palette().color(QPalette::Base));
        if (colour.isValid()) item->setForeground(colour);
        m_widest = m_widest.expandedTo(itemDelegate()->sizeHint(option, indexFromItem(item)));
    }
    // The list takes the one size of all rows from its last row: that row carries the size of the
    // widest, so the column stays as wide as its contents.
    if (item) item->setSizeHint(m_widest);
    scrollToBottom();
}

QString PaneView::SelectedText() const {
    std::vector<int> items;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) items.push_back(i);
    return Model().CopyText(items);
}

void PaneView::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // Another look: the coloured rows take their colours against its background.
    const auto& rows = Model().Rows();
    for (int i = 0; i < count() && static_cast<size_t>(i) < rows.size(); ++i) {
        const QColor colour = ColourOf(rows[static_cast<size_t>(i)].kind, palette().color(QPalette::Base));
        if (colour.isValid()) item(i)->setForeground(colour);
    }
}

bool PaneView::event(QEvent* event) {
    // The pane's own Ctrl+A and Ctrl+C win over the frame's edit shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && IsCopyOrSelectAll(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QListWidget::event(event);
}

void PaneView::keyPressEvent(QKeyEvent* event) {
    if (IsCopyOrSelectAll(event)) {
        if (event->key() == Qt::Key_A) selectAll();
        else QApplication::clipboard()->setText(SelectedText());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void PaneView::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / kWheelNotch;
    if (notches == 0) return QListWidget::wheelEvent(event);
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches);
    event->accept();
}
