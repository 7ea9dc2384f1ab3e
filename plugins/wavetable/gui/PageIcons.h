// The page's pictures, drawn here rather than loaded: the tree's 24 x 24 strip (images 1 to 6),
// the buttons' icons and the page icon.
#pragma once

#include <QIcon>

namespace wavetable {

// Image `index` of the tree's strip (1 instrument, 2 drum, 3 sample found, 4 sample missing,
// 5 resource directory, 6 global setting); a null icon for 0.
QIcon TreeImage(int index);

enum class ButtonIcon { Import, Export, TextMode, UiMode, Add, Delete, MoveUp, MoveDown };
QIcon ButtonImage(ButtonIcon which);

QIcon PageIcon();

}  // namespace wavetable
