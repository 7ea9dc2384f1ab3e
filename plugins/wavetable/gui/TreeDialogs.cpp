/*
 * Two modal OK/Cancel dialogs. The index dialog refills its combo box from the offered indexes
 * each time it is shown, and on OK records the chosen index. The import-method dialog loads the
 * stored method when shown, falling back to the one set beforehand, and stores the user's choice
 * on OK.
 */
#include "TreeDialogs.h"

#include <algorithm>

#include "PageIcons.h"
#include "plugins/wavetable/PageLayout.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace wavetable {
namespace {

constexpr int kMinDialogWidth = 260;

// The preference key under which the import method is stored.
constexpr char kImportMethodKey[] = "wavetabler/DefaultImportMethod";

QDialogButtonBox* OkCancel(QDialog* dialog) {
    // OK accepts the dialog and Cancel rejects it.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

CDlgAddIndex::CDlgAddIndex(QWidget* parent) : QDialog(parent), choices_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Add Index"));
    choices_->setObjectName(QStringLiteral("1011"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Add Index:"), this));
    row->addWidget(choices_, 1);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));
    // Wide enough for the title and a few digits of index.
    setMinimumWidth(std::max(kMinDialogWidth, fontMetrics().horizontalAdvance(windowTitle()) + 120));
}

void CDlgAddIndex::SetIndexes(std::vector<int> indexes) { indexes_ = std::move(indexes); }

void CDlgAddIndex::showEvent(QShowEvent* event) {
    // The combo box is rebuilt on every show, so indexes set between two shows take effect.
    choices_->clear();
    for (int index : indexes_) choices_->addItem(QString::number(index));
    // The first (lowest) index is preselected.
    if (!indexes_.empty()) choices_->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void CDlgAddIndex::accept() {
    const int position = choices_->currentIndex();
    if (position >= 0 && position < static_cast<int>(indexes_.size()))
        chosen_ = indexes_[static_cast<size_t>(position)];
    QDialog::accept();
}

CDlgImportMethod::CDlgImportMethod(QWidget* parent)
    : QDialog(parent),
      replace_(new QRadioButton(QStringLiteral("Replace"))),
      append_(new QRadioButton(QStringLiteral("Append"))) {
    setWindowTitle(QStringLiteral("Import Method"));
    setWindowIcon(ButtonImage(ButtonIcon::Import));
    replace_->setObjectName(QStringLiteral("1024"));
    append_->setObjectName(QStringLiteral("1025"));
    auto* group = new QGroupBox(QStringLiteral("Import Method"), this);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(replace_);
    inner->addWidget(append_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this));
}

void CDlgImportMethod::showEvent(QShowEvent* event) {
    // A stored value overrides what SetMethod set. Any value other than kReplace checks Append.
    method_ = PluginPreferences().value(QString::fromLatin1(kImportMethodKey), method_).toInt();
    (method_ == kReplace ? replace_ : append_)->setChecked(true);
    QDialog::showEvent(event);
}

void CDlgImportMethod::accept() {
    // With neither button checked, method_ stays unchanged. Cancel skips this, so nothing is
    // stored.
    if (replace_->isChecked()) method_ = kReplace;
    else if (append_->isChecked()) method_ = kAppend;
    PluginPreferences().setValue(QString::fromLatin1(kImportMethodKey), method_);
    QDialog::accept();
}

}  // namespace wavetable
