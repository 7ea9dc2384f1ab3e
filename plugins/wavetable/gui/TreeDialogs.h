// The tree's two small modal dialogs: "Add Index" (choose one of the free instrument or drum
// indexes) and "Import Method" (Replace or Append, remembered in the plug-in's preferences).
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>

#include <vector>

namespace wavetable {

class CDlgAddIndex : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAddIndex(QWidget* parent);
    // The offered indexes (ascending), before the dialog is shown.
    void SetIndexes(std::vector<int> indexes);
    int ChosenIndex() const { return chosen_; }
    QComboBox* Choices() { return choices_; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<int> indexes_;
    int chosen_ = -1;
    QComboBox* choices_;
};

class CDlgImportMethod : public QDialog {
    Q_OBJECT
public:
    enum Method { kReplace = 0, kAppend = 1 };
    explicit CDlgImportMethod(QWidget* parent);
    int GetMethod() const { return method_; }
    // The method shown when none is stored yet.
    void SetMethod(int method) { method_ = method == kAppend ? kAppend : kReplace; }
    QRadioButton* ReplaceButton() { return replace_; }
    QRadioButton* AppendButton() { return append_; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int method_ = kReplace;
    QRadioButton* replace_;
    QRadioButton* append_;
};

}  // namespace wavetable
