/*
 * Builds a two-column property grid on a QTreeWidget, with a fixed-height description label below
 * it. Each row keeps its id, options, editability, description and group flag in data roles of
 * column 0, while column 1 holds only the shown value. Writes made by the code set settingValue_,
 * so OnItemChanged stays silent; a user edit arrives through itemChanged and becomes
 * propertyChanged. Refusal is a handshake. HandOver clears refused_ and commits the editor, then
 * closes it only if the page did not call RefuseTyped during the commit. generation_ drops posted
 * nameClicked reports that outlive a RemoveAll.
 */
#include "PropertyGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace wavetable {
namespace {

constexpr int kNamePadding = 8;
constexpr int kAssumedGridWidth = 400;  // before the grid is first laid out

// All row data lives on column 0, so the delegate reads it through siblingAtColumn(0).
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kOptionsRole = Qt::UserRole + 2;
constexpr int kEditableRole = Qt::UserRole + 3;
constexpr int kDescriptionRole = Qt::UserRole + 4;
constexpr int kGroupRole = Qt::UserRole + 5;
constexpr int kDescriptionRows = 5;

// Value cells: a line edit for typed rows, a drop-down of the options for chosen rows. A typed
// value the page refuses keeps its editor open, on Return as when the focus leaves it.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(CMyPropertyGridCtrl* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    // Only line-edit editors get the Return and focus-out handling; combo editors and other
    // objects go to the base class.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor == nullptr) return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Keys other than Return and Enter, Escape among them, keep the base behaviour.
            if (key != Qt::Key_Return && key != Qt::Key_Enter) return QStyledItemDelegate::eventFilter(object, event);
            // After the editor has seen the key, as the base class does.
            QMetaObject::invokeMethod(
                this,
                [this, open = QPointer<QLineEdit>(editor)] { HandOver(open, QAbstractItemDelegate::SubmitModelCache); },
                Qt::QueuedConnection);
            // Returning false skips the base class's immediate commit-and-close. The QPointer
            // turns into null if the editor is destroyed before the post runs, and HandOver then
            // returns.
            return false;
        }
        // Returning false from every branch lets the editor still receive its focus event. Only a
        // real loss of focus hands the value over, with NoHint.
        if (event->type() == QEvent::FocusOut) {
            // Focus moving within the editor, or to its own menu, is no end of the edit.
            for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
                if (w == editor) return false;
            if (QApplication::activePopupWidget() != nullptr) return false;
            HandOver(editor, QAbstractItemDelegate::NoHint);
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // A non-empty options list makes the cell a drop-down. Without options, the base class
        // supplies the default editor.
        const QStringList options = index.siblingAtColumn(0).data(kOptionsRole).toStringList();
        if (!options.isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->addItems(options);
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // If the text matches no option, the combo keeps its first option, selected when the
            // items were added.
            combo->setCurrentText(index.data().toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Writing column 1 emits itemChanged, and with settingValue_ false that becomes
            // propertyChanged.
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // The page has to answer synchronously within commitData, since refused_ is read straight
    // after the emit. A refused value leaves the editor open.
    void HandOver(QLineEdit* editor, QAbstractItemDelegate::EndEditHint hint) {
        if (editor == nullptr) return;
        grid_->ClearRefused();
        emit commitData(editor);
        if (grid_->Refused()) return;
        emit closeEditor(editor, hint);
    }
    CMyPropertyGridCtrl* grid_;
};

}  // namespace

CMyPropertyGridCtrl::CMyPropertyGridCtrl(QWidget* parent)
    : QWidget(parent), tree_(new QTreeWidget(this)), description_(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tree_, 1);
    layout->addWidget(description_);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // For example, a line spacing of 15 px gives 15 * 5 + 4 = 79 px.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * kDescriptionRows + 4);
    tree_->setColumnCount(2);
    tree_->setRootIsDecorated(true);
    tree_->header()->setStretchLastSection(true);
    // The delegate is parented to the tree and is deleted with it.
    tree_->setItemDelegateForColumn(1, new ValueDelegate(this, tree_));
    // Editors open only through editItem, which ClickAt calls, and never on the view's own
    // triggers.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(tree_, &QTreeWidget::itemChanged, this, &CMyPropertyGridCtrl::OnItemChanged);
    connect(tree_, &QTreeWidget::itemClicked, this, &CMyPropertyGridCtrl::ClickAt);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        description_->setText(current ? current->data(0, kDescriptionRole).toString() : QString());
    });
}

void CMyPropertyGridCtrl::SetHeader(const QString& name, const QString& value) {
    tree_->setHeaderLabels({name, value});
}
QString CMyPropertyGridCtrl::HeaderName() const { return tree_->headerItem()->text(0); }

void CMyPropertyGridCtrl::BeginUpdate() { tree_->setUpdatesEnabled(false); }
void CMyPropertyGridCtrl::EndUpdate() { tree_->setUpdatesEnabled(true); }

void CMyPropertyGridCtrl::RemoveAll() {
    // settingValue_ keeps the clear from reporting changes. The generation bump makes any pending
    // nameClicked for the deleted rows be dropped.
    settingValue_ = true;
    ++generation_;
    tree_->clear();
    description_->clear();
    settingValue_ = false;
}

QTreeWidgetItem* CMyPropertyGridCtrl::AddGroup(QTreeWidgetItem* parent, const QString& name,
                                               const QString& description) {
    settingValue_ = true;
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setToolTip(0, name);
    item->setData(0, kGroupRole, true);
    item->setData(0, kDescriptionRole, description);
    // Group rows lack ItemIsEditable, so their value column shows the display text but cannot be
    // edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setFirstColumnSpanned(false);
    if (parent) parent->addChild(item);
    else tree_->addTopLevelItem(item);
    settingValue_ = false;
    return item;
}

QTreeWidgetItem* CMyPropertyGridCtrl::AddProperty(QTreeWidgetItem* parent, const QString& name,
                                                  const PropertyView& view) {
    settingValue_ = true;
    auto* item = new QTreeWidgetItem(QStringList{name, view.text});
    item->setToolTip(0, name);
    item->setData(0, kIdRole, view.id);
    item->setData(0, kOptionsRole, view.options);
    item->setData(0, kEditableRole, view.editable);
    item->setData(0, kDescriptionRole, view.description);
    // Every value row is flagged editable. ClickAt decides from the editable role and the options
    // whether a click actually opens an editor.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    if (parent) parent->addChild(item);
    else tree_->addTopLevelItem(item);
    settingValue_ = false;
    return item;
}

bool CMyPropertyGridCtrl::IsGroup(const QTreeWidgetItem* item) { return item && item->data(0, kGroupRole).toBool(); }
// Gives 0 for null and for rows without an id, such as groups.
int32_t CMyPropertyGridCtrl::PropertyId(const QTreeWidgetItem* item) {
    return item ? item->data(0, kIdRole).toInt() : 0;
}
QStringList CMyPropertyGridCtrl::Options(const QTreeWidgetItem* item) {
    return item ? item->data(0, kOptionsRole).toStringList() : QStringList();
}
bool CMyPropertyGridCtrl::Editable(const QTreeWidgetItem* item) {
    return item && item->data(0, kEditableRole).toBool();
}

QString CMyPropertyGridCtrl::Value(const QTreeWidgetItem* item) const { return item ? item->text(1) : QString(); }

void CMyPropertyGridCtrl::SetValue(QTreeWidgetItem* item, const QString& text) {
    if (item == nullptr) return;
    settingValue_ = true;
    item->setText(1, text);
    settingValue_ = false;
}

// The display text goes into the group's value column silently, through SetValue.
void CMyPropertyGridCtrl::SetDisplayText(QTreeWidgetItem* group, const QString& text) { SetValue(group, text); }

void CMyPropertyGridCtrl::SetDescription(QTreeWidgetItem* item, const QString& text) {
    if (item == nullptr) return;
    item->setData(0, kDescriptionRole, text);
    // Other rows show the new text when they become current, through the currentItemChanged
    // handler.
    if (item == tree_->currentItem()) description_->setText(text);
}

void CMyPropertyGridCtrl::SetCurrent(QTreeWidgetItem* item) { tree_->setCurrentItem(item); }
QTreeWidgetItem* CMyPropertyGridCtrl::Current() const { return tree_->currentItem(); }
QString CMyPropertyGridCtrl::DescriptionText() const { return description_->text(); }

QTreeWidgetItem* CMyPropertyGridCtrl::FindRow(const QString& name) const {
    // Searches the name column of the whole tree. With duplicate names, the first match in
    // traversal order wins.
    const auto found = tree_->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.front();
}

int CMyPropertyGridCtrl::NameColumnWidth() const { return tree_->columnWidth(0); }
void CMyPropertyGridCtrl::SetNameColumnWidth(int width) { tree_->setColumnWidth(0, width); }

void CMyPropertyGridCtrl::FitNameColumn() {
    tree_->resizeColumnToContents(0);
    // The values keep at least two fifths of the grid.
    const int gridWidth = width() > kMinNameWidth ? width() : kAssumedGridWidth;
    const int limit = std::max(kMinNameWidth, gridWidth * 3 / 5);
    tree_->setColumnWidth(0, std::clamp(tree_->columnWidth(0) + kNamePadding, kMinNameWidth, limit));
}

void CMyPropertyGridCtrl::SetKeepNameColumnWidth(int keep, int width) {
    keepNameWidth_ = keep;
    storedNameWidth_ = width;
}

void CMyPropertyGridCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only flag 1 with a non-zero width pins the column. Otherwise the column keeps whatever width
    // it has.
    if (keepNameWidth_ == 1 && storedNameWidth_ != 0) {
        // Moving focus back to the tree triggers the delegate's focus-out hand-over, so a refused
        // value can still keep the editor open.
        if (QWidget* editor = tree_->focusWidget(); editor && editor != tree_ && tree_->isAncestorOf(editor))
            tree_->setFocus();  // ends an in-place edit, its value taken
        tree_->setColumnWidth(0, storedNameWidth_);
    }
}

void CMyPropertyGridCtrl::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Changes in the name column, changes on group rows and writes made while settingValue_ is set
    // are never reported.
    if (settingValue_ || column != 1 || IsGroup(item)) return;
    emit propertyChanged(item);
}

void CMyPropertyGridCtrl::EditValue(QTreeWidgetItem* item, const QString& text) {
    if (item == nullptr || IsGroup(item)) return;
    // Unlike SetValue, this leaves settingValue_ clear, so the change is emitted as
    // propertyChanged.
    item->setText(1, text);  // reported through itemChanged
}

void CMyPropertyGridCtrl::RefuseTyped(QTreeWidgetItem* item, const QString& typed) {
    // refused_ is set before any check, so the pending HandOver keeps the editor open even when
    // the item is not the current row.
    refused_ = true;
    // The edited row is the tree's current row.
    if (item == nullptr || item != tree_->currentItem()) return;
    const QModelIndex cell = tree_->currentIndex().siblingAtColumn(1);
    // The value cell's index widget is its open editor. Only a line-edit editor gets the typed
    // text back; a combo is left as it is.
    if (auto* editor = qobject_cast<QLineEdit*>(tree_->indexWidget(cell))) editor->setText(typed);
}

void CMyPropertyGridCtrl::ClickAt(QTreeWidgetItem* item, int column) {
    if (item == nullptr) return;
    if (column == 0) {
        // Reported after the click has been handled, as the page reads the row later.
        if (IsGroup(item))
            QMetaObject::invokeMethod(
                this,
                [this, item, generation = generation_] {
                    // The post captures a raw item pointer, so a rebuild in between changes the
                    // generation and nothing is emitted for a row that may be gone.
                    if (generation == generation_) emit nameClicked(item);
                },
                Qt::QueuedConnection);
        return;
    }
    // A value row opens its editor only if it is editable or has options. For a drop-down, the
    // first combo found under the viewport has its list opened at once, saving a second click.
    if (!IsGroup(item) && (Editable(item) || !Options(item).isEmpty())) {
        tree_->editItem(item, 1);
        if (auto* combo = tree_->viewport()->findChild<QComboBox*>()) combo->showPopup();
    }
}

}  // namespace wavetable
