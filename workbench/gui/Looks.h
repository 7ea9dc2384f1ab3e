// The application looks (View > Application Look, 209 to 219) on this Qt: each is one of the two
// styles it has ("Windows", "Fusion") with a palette of its own. The choice is kept as
// "ApplicationLook" in the preferences' "Settings" group (default 214).
#pragma once

#include <QPalette>

// The palette the look applies over its style's own; false for an id outside 209-219 or a style
// this Qt lacks. Every look's texts read on their backgrounds and its disabled texts are dimmer.
bool LookPalette(int id, QPalette* palette);
// Applies a look to the application; false for an id outside 209-219.
bool ApplyLook(int id);
int StoredLook();
void StoreLook(int id);
