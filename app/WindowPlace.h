#pragma once
// Where the program's windows open: every one of them centred on the desktop, frame included.

class QWidget;

/// Moves `window` (a top-level window) so that its frame is centred on the free area of the screen it is
/// on (the primary screen before it has one). Call it once the window has its size.
void CentreOnDesktop(QWidget& window);
