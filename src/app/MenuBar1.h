#pragma once
// The program's menu bar: "File", "View", "Window" and "Help". Menus and items carry
// their names as object names, so a window finds an item by name and binds its own
// handler to it. Only the main window keeps the bar; every other window drops it when
// it opens. Also the two file types of saved radio configurations.

#include <QMenuBar>
#include <QString>

class QAction;
class QMenu;

class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar1(QWidget* parent = nullptr);

    // The item or menu of that name (e.g. "ViewTrace", "HelpMenu"), or null.
    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;

private:
    void Untitled0(); // File
    void Untitled1(); // View
    void Untitled2(); // Window
    void Untitled3(); // Help
    QAction* add(QMenu* menu, const char* name, const char* caption, const char* shortcut = nullptr);
};

// A file type the program uses (rather than owns) for its saved configurations.
struct FileType {
    const char* name;
    const char* displayName;
    const char* extension;
    const char* typeCode;
    const char* creatorCode;
    const char* mimeType;
    bool imported;
};

namespace FileTypes1 {
inline constexpr FileType pZ6Config{"pZ6Config", "Z6 Configuration File", "Z6Config", "TEXT", "Z6U1", "",
                                    true};
inline constexpr FileType pWindowsZ6Config{
    "pWindowsZ6Config", "Windows Z6 Config File", "Z6Config", "????", "????", "", true};
inline constexpr FileType All[] = {pZ6Config, pWindowsZ6Config};
} // namespace FileTypes1
