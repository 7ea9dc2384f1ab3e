// The plug-in host's tab area for tests: pages go onto one host widget, the tabs' texts and data
// are recorded, selecting and hiding tabs do nothing.
#pragma once

#include "workbench/PluginHost.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class WidgetTabs : public TabSink {
public:
    explicit WidgetTabs(QWidget* host) : host_(host) {}
    QWidget* HostWidget() override { return host_; }
    void AppendTab(const QString& text, int, quint32 data) override {
        texts << text;
        data_.push_back(data);
    }
    int TabCount() override { return static_cast<int>(data_.size()); }
    quint32 TabData(int index) override { return data_[static_cast<size_t>(index)]; }
    void SelectTab(int) override {}
    void SetTabsVisible(bool) override {}
    QStringList texts;

private:
    QWidget* host_;
    std::vector<quint32> data_;
};
