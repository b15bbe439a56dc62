#pragma once
// The real message and question boxes behind UserDialogs.

namespace Dialogs {
// Installs the desktop's modal boxes as the UserDialogs handler.
void install();
} // namespace Dialogs
