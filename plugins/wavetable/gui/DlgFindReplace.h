// CDlgFindReplace: the modeless "Find / Replace" dialog of the text editor. It keeps the last 20
// find and replacement texts in the plug-in's preferences (section "FindReplaceIDT"), builds the
// request from its controls and hands it straight to its editor, showing the editor's answer in
// its status line.
#pragma once

#include "plugins/wavetable/EditorText.h"
#include "plugins/wavetable/HostLog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace wavetable {

class CIDTSourceEditor;

class CDlgFindReplace : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 163;
    enum Mode { kModeFind = 1, kModeReplace = 2 };

    explicit CDlgFindReplace(CIDTSourceEditor* target);

    void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    void LoadHistory();
    void SaveHistory();
    FindReplaceRequest BuildRequest() const;
    static void AddHistory(QComboBox* combo, const QString& text);

    void OnFindNext() { Run(FindReplaceRequest::kFindNext); }
    void OnReplace() { Run(FindReplaceRequest::kReplace); }
    void OnReplaceAll() { Run(FindReplaceRequest::kReplaceAll); }

    QComboBox* FindBox() const { return find_; }
    QComboBox* ReplaceBox() const { return replace_; }
    QString StatusText() const;

protected:
    void done(int result) override;

private:
    void Run(int action);

    CIDTSourceEditor* target_;
    Prompt* prompt_ = nullptr;
    int mode_ = kModeFind;
    QComboBox* find_;
    QComboBox* replace_;
    QPushButton* findNext_;
    QPushButton* replaceOne_;
    QPushButton* replaceAll_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QCheckBox* wrapAround_;
    QRadioButton* normal_;
    QRadioButton* regex_;
    QRadioButton* up_;
    QRadioButton* down_;
    QLabel* replaceLabel_;
    QLabel* status_;
};

}  // namespace wavetable
