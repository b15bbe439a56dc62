#pragma once
// The program's file and folder dialogs open large enough to show a file's name, size,
// kind and date whole in the detail view: the dialog starts at a size that holds them
// (within the screen), and the columns are fitted to what each folder holds once it has
// been read.

class QFileDialog;

namespace FileDialogSize {

// Before exec(): the detail view, the size, and the columns fitted to each folder shown.
// A dialog of the desktop's own (a native one) sizes itself; this only acts on Qt's.
void Apply(QFileDialog& dialog);

// Fits the columns of the dialog's detail view to their contents now (Apply does it each
// time a folder has been read).
void FitColumns(QFileDialog& dialog);

} // namespace FileDialogSize
