/*
 * Reads the Caps, Num and Scroll Lock states through the X keyboard extension and shows them as
 * three permanent status-bar labels. kIndicators ties each label's id and text to the light's name
 * and to the S_LockKeys member it fills. ReadLockKeys and the labels walk that one table in the
 * same order, so index i means the same lock in both. Update is where the labels change after
 * construction.
 */
#include "StatusIndicators.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QtGui/qguiapplication_platform.h>

#include <iterator>

// Last: its macros (None, KeyPress, Bool, ...) would rename what the Qt headers declare. The file
// compiles alone for them (gui/CMakeLists.txt).
#include <X11/XKBlib.h>

namespace {

// `state` is a member pointer into S_LockKeys, so a single loop can fill or read any of the three
// locks.
struct S_Indicator {
    int id;
    const char* text;
    const char* light;  // the keyboard extension's name of the light
    bool S_LockKeys::*state;
};
constexpr S_Indicator kIndicators[] = {
    {59137, "CAP", "Caps Lock", &S_LockKeys::caps},
    {59138, "NUM", "Num Lock", &S_LockKeys::num},
    {59139, "SCRL", "Scroll Lock", &S_LockKeys::scroll},
};

Display* X11Display() {
    // Null when there is no application or its platform is not X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

}  // namespace

S_LockKeys ReadLockKeys() {
    S_LockKeys keys;
    Display* display = X11Display();
    if (!display) return keys;
    // The names are looked up once a display; an unknown light reads as off.
    static Display* known = nullptr;
    // Indexed like kIndicators. The cache is keyed by the display pointer, so a different
    // connection looks the names up again.
    static Atom atoms[3] = {};
    if (known != display) {
        for (size_t i = 0; i < std::size(kIndicators); ++i)
            atoms[i] = XInternAtom(display, kIndicators[i].light, False);
        known = display;
    }
    // Readable as soon as an X display exists, even if some of the lights turn out unknown.
    keys.readable = true;
    for (size_t i = 0; i < std::size(kIndicators); ++i) {
        int index = 0;
        Bool on = False;
        Bool real = False;
        // A lock is set only when the named indicator exists and `real` says it is backed by a
        // physical indicator. Otherwise it keeps its false default.
        if (atoms[i] != None && XkbGetNamedIndicator(display, atoms[i], &index, &on, nullptr, &real) && real)
            keys.*kIndicators[i].state = on == True;
    }
    return keys;
}

StatusIndicators::StatusIndicators(QStatusBar* bar) : QObject(bar) {
    for (size_t i = 0; i < std::size(kIndicators); ++i) {
        auto* label = new QLabel(QString::fromLatin1(kIndicators[i].text), bar);
        label->setObjectName(QString::number(kIndicators[i].id));
        label->setAlignment(Qt::AlignCenter);
        // Every label is as wide as "SCRL" plus 10 pixels, so all three are the same width
        // whatever their state.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
        // Starts greyed; the Update call below enables the labels of lit locks.
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        m_labels[i] = label;
    }
    Update();
}

void StatusIndicators::Update() {
    const S_LockKeys keys = ReadLockKeys();
    for (size_t i = 0; i < std::size(kIndicators); ++i) {
        QLabel* label = m_labels[i];
        const bool on = keys.*kIndicators[i].state;
        // Enabled state and tooltip are written only on change, so repeated idle-timer calls leave
        // unchanged labels alone.
        if (label->isEnabled() != on) label->setEnabled(on);
        const QString tip =
            keys.readable ? QString() : QStringLiteral("This display does not tell the keyboard's lock state.");
        if (label->toolTip() != tip) label->setToolTip(tip);
    }
}

// Looks up by indicator id; an id not in the table gives null.
QLabel* StatusIndicators::Label(int id) const {
    for (size_t i = 0; i < std::size(kIndicators); ++i)
        if (kIndicators[i].id == id) return m_labels[i];
    return nullptr;
}
