// The status bar's lock-key indicators CAP, NUM and SCRL (ids 59137, 59138, 59139): each label is
// drawn enabled while its lock is on and greyed while it is off, as the keyboard's own lights
// show. The state is read from the X server's keyboard extension (the lights of the core
// keyboard); on a display that has none to read (Wayland without X, offscreen) the labels stay
// greyed and their tooltip says why.
//
//   StatusIndicators indicators(statusBar());
//   indicators.Update();   // on the frame's idle timer
#pragma once

#include <QObject>

class QLabel;
class QStatusBar;

// The three locks; `readable` false when this display gives no way to read them.
struct S_LockKeys {
    bool readable = false;
    bool caps = false;
    bool num = false;
    bool scroll = false;
};
S_LockKeys ReadLockKeys();

class StatusIndicators : public QObject {
public:
    explicit StatusIndicators(QStatusBar* bar);
    // Reads the locks and shows them; cheap enough for an idle timer (one request to the server).
    void Update();
    QLabel* Label(int id) const;

private:
    QLabel* m_labels[3] = {};
};
