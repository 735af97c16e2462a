// The two image lists of the main window: the toolbar's (indexes 1 to 26; 20 to 23 are the
// inactive looks of the Import File, Add Task, Edit Task and Run Task buttons) and the tree's
// (1 to 11 file types, 12 and 13 the group images), and the program's own icon. Each list picture
// comes from the desktop's icon theme when it has one and from the program's own SVG pictures
// (src/ui/pictures, a Qt resource) otherwise, so the program looks whole without a theme.
#pragma once

#include <QIcon>

namespace qm {

inline constexpr int kToolbarImageCount = 26;
inline constexpr int kTreeImageCount = 13;

// Toolbar image `index` (1..26); a null icon outside that range.
QIcon toolbarImage(int index);
// Tree image `index` (1..13); a null icon for 0 and outside that range.
QIcon treeImage(int index);

// For a node without an image: a plain sheet when it links a file of an unlisted type, and an
// empty picture otherwise, so that every label in the tree starts at the same place.
QIcon unlistedFileImage();
QIcon blankTreeImage();

// The program's own picture of a list entry, without consulting the theme: what the lists show
// where the theme has no such icon, or everywhere when the environment has
// QUILLMERE_DRAWN_ICONS=1 (a look that does not depend on the installed theme).
QIcon drawnToolbarImage(int index);
QIcon drawnTreeImage(int index);

// The picture of Preview Task (beside Run Task's): the theme's print preview, else
// pictures/preview.svg.
QIcon previewImage();

// The program's icon (pictures/quillmere.svg, the file the desktop's launchers show too).
QIcon applicationImage();

} // namespace qm
