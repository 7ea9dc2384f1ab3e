/*
 * A modeless find/replace dialog whose controls are built in code and named by numeric ids. Run
 * gathers the controls into a FindReplaceRequest and checks it. It then hands the request straight
 * to the owning editor's OnFindReplace, records the texts in the history boxes, and shows the
 * result string the editor wrote. The histories pass through the plug-in preferences under the
 * Find and Replace base keys; the owning editor calls LoadHistory on creation and SaveHistory on
 * destruction. Closing through done tells the editor so it can take the focus back.
 */
#include "DlgFindReplace.h"

#include "IDTSourceEditor.h"
#include "plugins/wavetable/PageLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace wavetable {

namespace {

// Base keys handed to the history helpers, one per box.
constexpr char kFindBase[] = "Find";
constexpr char kReplaceBase[] = "Replace";

// A snapshot of every entry in box order, used both to save and to rebuild a history.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items.append(combo->itemText(i));
    return items;
}

template <typename W>
W* Named(W* widget, int id) {
    // The object name is the id in decimal, e.g. 1028 gives "1028", so the controls can be found
    // by name.
    widget->setObjectName(QString::number(id));
    return widget;
}

}  // namespace

// The editor is the dialog's parent as well as its target; target_ is a plain pointer to it.
CDlgFindReplace::CDlgFindReplace(CIDTSourceEditor* target) : QDialog(target), target_(target) {
    setWindowTitle(QStringLiteral("Find / Replace"));
    setModal(false);
    find_ = Named(new QComboBox(this), 1028);
    replace_ = Named(new QComboBox(this), 1029);
    for (QComboBox* box : {find_, replace_}) {
        box->setEditable(true);
        // With NoInsert, Enter never adds the typed text. The history only changes through
        // AddHistory after a run.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(24);
    }
    findNext_ = Named(new QPushButton(QStringLiteral("Find Next"), this), 1032);
    replaceOne_ = Named(new QPushButton(QStringLiteral("Replace"), this), 1033);
    replaceAll_ = Named(new QPushButton(QStringLiteral("Repla All"), this), 1034);
    wholeWord_ = Named(new QCheckBox(QStringLiteral("Match Whole Word"), this), 1035);
    matchCase_ = Named(new QCheckBox(QStringLiteral("Match Case"), this), 1036);
    wrapAround_ = Named(new QCheckBox(QStringLiteral("Wrap Around"), this), 1037);
    auto* modeBox = new QGroupBox(QStringLiteral("Search Mode"), this);
    normal_ = Named(new QRadioButton(QStringLiteral("Normal"), modeBox), 1038);
    regex_ = Named(new QRadioButton(QStringLiteral("Regular Expression"), modeBox), 1039);
    auto* directionBox = new QGroupBox(QStringLiteral("Direction"), this);
    up_ = Named(new QRadioButton(QStringLiteral("Up"), directionBox), 1040);
    down_ = Named(new QRadioButton(QStringLiteral("Down"), directionBox), 1041);
    replaceLabel_ = Named(new QLabel(QStringLiteral("Replace With"), this), 1042);
    status_ = Named(new QLabel(this), 1045);
    QPalette palette = status_->palette();
    // The status line draws its text in red.
    palette.setColor(QPalette::WindowText, QColor(255, 0, 64));
    status_->setPalette(palette);

    auto* modeLayout = new QVBoxLayout(modeBox);
    modeLayout->addWidget(normal_);
    modeLayout->addWidget(regex_);
    auto* directionLayout = new QVBoxLayout(directionBox);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Find What"), this), 0, 0);
    grid->addWidget(find_, 0, 1);
    grid->addWidget(findNext_, 0, 2);
    grid->addWidget(replaceLabel_, 1, 0);
    grid->addWidget(replace_, 1, 1);
    grid->addWidget(replaceOne_, 1, 2);
    grid->addWidget(replaceAll_, 2, 2);
    grid->addWidget(wholeWord_, 2, 0, 1, 2);
    grid->addWidget(matchCase_, 3, 0, 1, 2);
    grid->addWidget(wrapAround_, 4, 0, 1, 2);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(modeBox);
    boxes->addWidget(directionBox);
    grid->addLayout(boxes, 5, 0, 1, 3);
    // The status line spans all three columns beneath the option boxes.
    grid->addWidget(status_, 6, 0, 1, 3);

    connect(findNext_, &QPushButton::clicked, this, &CDlgFindReplace::OnFindNext);
    connect(replaceOne_, &QPushButton::clicked, this, &CDlgFindReplace::OnReplace);
    connect(replaceAll_, &QPushButton::clicked, this, &CDlgFindReplace::OnReplaceAll);
    // Starts in find mode, so the replace row is hidden at first.
    SetMode(kModeFind);
}

void CDlgFindReplace::SetMode(int mode) {
    // Every call clears the status and resets the choices to Normal and Down, even for an unknown
    // mode.
    status_->clear();
    normal_->setChecked(true);
    down_->setChecked(true);
    // An unknown mode stops after that reset and leaves mode_, the title and the replace row
    // unchanged.
    if (mode != kModeFind && mode != kModeReplace) return;
    mode_ = mode;
    const bool replacing = mode == kModeReplace;
    setWindowTitle(replacing ? QStringLiteral("Replace Window") : QStringLiteral("Find Window"));
    // The label, the box and both replace buttons are shown only in replace mode.
    for (QWidget* w : {static_cast<QWidget*>(replaceLabel_), static_cast<QWidget*>(replace_),
                       static_cast<QWidget*>(replaceOne_), static_cast<QWidget*>(replaceAll_)})
        w->setVisible(replacing);
}

void CDlgFindReplace::LoadHistory() {
    QSettings settings = PluginPreferences();
    find_->addItems(wavetable::LoadHistory(settings, kFindBase));
    replace_->addItems(wavetable::LoadHistory(settings, kReplaceBase));
    // Index -1 leaves the edit empty when there is no history.
    find_->setCurrentIndex(find_->count() > 0 ? 0 : -1);
    replace_->setCurrentIndex(replace_->count() > 0 ? 0 : -1);
}

void CDlgFindReplace::SaveHistory() {
    QSettings settings = PluginPreferences();
    // Saves each box's entries exactly as they stand.
    wavetable::SaveHistory(settings, kFindBase, Items(find_));
    wavetable::SaveHistory(settings, kReplaceBase, Items(replace_));
}

FindReplaceRequest CDlgFindReplace::BuildRequest() const {
    FindReplaceRequest request;
    request.findText = find_->currentText();
    request.replaceText = replace_->currentText();
    request.wholeWord = wholeWord_->isChecked() ? 1 : 0;
    request.matchCase = matchCase_->isChecked() ? 1 : 0;
    request.wrapAround = wrapAround_->isChecked() ? 1 : 0;
    // Regular expression whenever Normal is not checked, and down whenever Up is not checked.
    request.regularExpression = normal_->isChecked() ? 0 : 1;
    request.searchDown = up_->isChecked() ? 0 : 1;
    return request;
}

void CDlgFindReplace::AddHistory(QComboBox* combo, const QString& text) {
    QStringList items = Items(combo);
    // The box is rebuilt from the edited list, and its first entry is selected, taking the place
    // of the typed text.
    wavetable::AddHistory(&items, text);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(0);
}

QString CDlgFindReplace::StatusText() const { return status_->text(); }

void CDlgFindReplace::Run(int action) {
    FindReplaceRequest request = BuildRequest();
    request.action = action;
    // Without a prompt, a failed check returns silently.
    const auto warn = [this](const char* text) {
        if (prompt_) prompt_->Show(QString::fromLatin1(text), QStringLiteral("Warning"), PLUGIN_LEVEL_WARNING);
    };
    // An empty find text stops before the editor is called. History and status stay unchanged.
    if (request.findText.isEmpty()) return warn("Find string is empty.");
    // Both replace actions need a non-empty replacement text.
    if (action != FindReplaceRequest::kFindNext && request.replaceText.isEmpty())
        return warn("Replace string is empty.");
    // The call is synchronous. The history is updated even when there is no target.
    if (target_) target_->OnFindReplace(&request);
    AddHistory(find_, request.findText);
    if (action != FindReplaceRequest::kFindNext) AddHistory(replace_, request.replaceText);
    // The editor appends its message to request.result, and the status shows all of it.
    status_->setText(QString::fromStdString(request.result));
}

// Covers every way of closing (accept, reject, Escape), telling the editor before the dialog
// closes.
void CDlgFindReplace::done(int result) {
    if (target_) target_->OnFindReplaceClosed();
    QDialog::done(result);
}

}  // namespace wavetable
