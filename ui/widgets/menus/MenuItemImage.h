// GTK 3 hides the images of menu items unless an item asks to show its image always.
#pragma once

class wxMenuItem;

// Makes the item show its image whatever the desktop's menu-image setting; nothing for an item
// without an image widget.
void ZuShowMenuItemImageAlways(wxMenuItem* item);
