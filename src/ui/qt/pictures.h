// The window's pictures, drawn in code: the icon (a small operator panel) and
// the two tab pictures (20 x 18: the message list and the size list), in one
// flat style with dark outlines.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarvik {

inline constexpr int kTabPictureWidth = 20;
inline constexpr int kTabPictureHeight = 18;

// Tab 0: a sheet with text lines and a red exclamation mark; tab 1: a sheet
// with bars of different lengths. Drawn on yellow, the transparent colour.
QPixmap TabPicture(int tab);
// The window's icon in the sizes 16, 24, 32, 48 and 64.
QIcon ToolIcon();

}  // namespace tarvik
