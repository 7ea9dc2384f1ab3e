// CMyPropertyGridCtrl: the property grid of the page, a small widget over QTreeWidget. A name and
// a value column under a settable header, group rows (shown even when empty; their value column
// shows a display text), value rows that are typed in ("Edit") or chosen from the definition's
// options, and a description area of five rows showing the current row's explanation. An edit
// ends in propertyChanged; a click on a group row's name reports nameClicked later (posted). The
// rows are items of the grid, not classes: a group row carries CMyPropertyGridProperty (its display
// text, OnClickName as nameClicked), a value row CMyChildPropertyGridProperty (OnClickValue: a click
// in the value column runs the row's button).
#pragma once

#include "plugins/wavetable/PropertyValues.h"

#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

namespace wavetable {

class CMyPropertyGridCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CMyPropertyGridCtrl(QWidget* parent);

    void SetHeader(const QString& name, const QString& value);
    QString HeaderName() const;
    // Drawing is suspended between the two.
    void BeginUpdate();
    void EndUpdate();
    void RemoveAll();

    QTreeWidgetItem* AddGroup(QTreeWidgetItem* parent, const QString& name, const QString& description = {});
    QTreeWidgetItem* AddProperty(QTreeWidgetItem* parent, const QString& name, const PropertyView& view);

    static bool IsGroup(const QTreeWidgetItem* item);
    static int32_t PropertyId(const QTreeWidgetItem* item);
    static QStringList Options(const QTreeWidgetItem* item);
    static bool Editable(const QTreeWidgetItem* item);
    QString Value(const QTreeWidgetItem* item) const;
    // Sets a value without reporting a change.
    void SetValue(QTreeWidgetItem* item, const QString& text);
    void SetDisplayText(QTreeWidgetItem* group, const QString& text);
    void SetDescription(QTreeWidgetItem* item, const QString& text);

    void SetCurrent(QTreeWidgetItem* item);
    QTreeWidgetItem* Current() const;
    QString DescriptionText() const;
    QTreeWidgetItem* FindRow(const QString& name) const;
    QTreeWidget* Tree() const { return tree_; }

    int NameColumnWidth() const;
    void SetNameColumnWidth(int width);
    // The name column as wide as its longest name (at least 100 px, at most three fifths of the grid).
    void FitNameColumn();
    static constexpr int kMinNameWidth = 100;
    // With the flag 1 and a width, the grid's own resizing keeps the name column at that width.
    void SetKeepNameColumnWidth(int keep, int width);

    // The user typed or chose a value (as the grid holds it now).
    void EditValue(QTreeWidgetItem* item, const QString& text);
    // A click at a point of the grid's tree viewport, as the mouse would give it.
    void ClickAt(QTreeWidgetItem* item, int column);
    // The value the user typed into the row's open editor was refused: the cell keeps its old
    // value, the editor stays open with `typed` in it, and the commit that handed it over (Return,
    // the focus leaving it) does not close it.
    void RefuseTyped(QTreeWidgetItem* item, const QString& typed);
    // Whether the last value handed over was refused (see RefuseTyped); cleared as one is handed over.
    bool Refused() const { return refused_; }
    void ClearRefused() { refused_ = false; }

signals:
    void propertyChanged(QTreeWidgetItem* item);
    void nameClicked(QTreeWidgetItem* item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);

    QTreeWidget* tree_;
    QLabel* description_;
    int keepNameWidth_ = 0;
    int storedNameWidth_ = 0;
    bool settingValue_ = false;
    bool refused_ = false;
    int generation_ = 0;  // rows of an older build are never reported
};

}  // namespace wavetable
