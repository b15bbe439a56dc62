#pragma once
// The Terminal tab's tool windows: the editor of the 16 message memories of one data
// mode (CommandMacroWin), the options dialog (termOptionsWin) and its font panel
// (FontPanel). Each exists at most once and is shown without blocking the main window;
// they reach the main window only through what their opener hands them.

#include <QDialog>
#include <QStringList>
#include <QVector>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

// Every push button becomes 25 high: the layouts' 20 is too small for Linux desktops.
void EnlargeToolButtons(QWidget* window);

// ---- Terminal memory editor -------------------------------------------------------
class CommandMacroWin : public QDialog {
public:
    // What the editor edits: memory set 1 CW, 2 RTTY, 3 PSK31, and its 16 labels and texts.
    struct Memories {
        int editmode = 1;
        QStringList labels, texts;
    };
    using SaveHandler = std::function<void(const Memories&)>;

    // The open editor, or null.
    static CommandMacroWin* instance();
    // Opens the editor on `memories`, titled `title`; when one is open already it is
    // brought forward unchanged (its rows, mode and title stay as they are).
    static CommandMacroWin* open(QWidget* parent, const Memories& memories, const QString& title,
                                 SaveHandler onSave);

    int editmode() const { return m_memories.editmode; }
    QVector<QLineEdit*> MacroField, MacroCommand; // 16 each, row i = memory i + 1
    QLabel* Label1 = nullptr;
    QPushButton* PushButton1 = nullptr; // "Save"
    QPushButton* PushButton2 = nullptr; // "Cancel"
    void PushButton1_Action();
    void PushButton2_Action();

private:
    CommandMacroWin(QWidget* parent, const Memories& memories, SaveHandler onSave);
    ~CommandMacroWin() override;
    Memories m_memories;
    SaveHandler m_onSave;
};

// ---- Terminal options dialog ------------------------------------------------------
class termOptionsWin : public QDialog {
public:
    // The panes the font panel styles.
    struct Panes {
        QTextEdit* output = nullptr;
        QTextEdit* input = nullptr;
    };
    static termOptionsWin* instance();
    static termOptionsWin* open(QWidget* parent, const Panes& panes);

    QLineEdit* timeoutText = nullptr;
    QPushButton* PushButton1 = nullptr; // "Font..."
    QPushButton* PushButton2 = nullptr; // "Close"
    QPushButton* PushButton3 = nullptr; // "Help"
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    // Test tooling: opens a help page instead of the help viewer.
    static inline std::function<void(const QString&)> HelpHook;

protected:
    void reject() override; // Escape: as "Close"
    void closeEvent(QCloseEvent* e) override;

private:
    termOptionsWin(QWidget* parent, const Panes& panes);
    ~termOptionsWin() override;
    Panes m_panes;
};

// ---- Terminal font panel ----------------------------------------------------------
class FontPanel : public QDialog {
public:
    static FontPanel* instance();
    static FontPanel* open(QWidget* parent, const termOptionsWin::Panes& panes);
    // The system's fonts, in its order (tests inject their own).
    static inline std::function<QStringList()> FontFamiliesHook;
    static const QStringList& Sizes();  // "8" ... "72"
    static const QStringList& Styles(); // "Regular", "Bold", "Italic", "Bold Italic"
    static QString StyleName(bool bold, bool italic);

    QListWidget* FontList = nullptr;
    QListWidget* StyleList = nullptr;
    QListWidget* SizeList = nullptr;
    QLabel* SampleField = nullptr;
    QPushButton* PushButton1 = nullptr; // "OK"
    QPushButton* PushButton2 = nullptr; // "Cancel"
    QPushButton* PushButton3 = nullptr; // "Default"
    void FontList_CellClick(int row);
    void StyleList_CellClick(int row);
    void SizeList_CellClick(int row);
    void PushButton1_Action();
    void PushButton2_Action();
    void PushButton3_Action();
    // The sample's look.
    QString sampleFont() const { return m_font; }
    double sampleSize() const { return m_size; }
    bool sampleBold() const { return m_bold; }
    bool sampleItalic() const { return m_italic; }

private:
    FontPanel(QWidget* parent, const termOptionsWin::Panes& panes);
    ~FontPanel() override;
    void showSample();
    // Selects every row whose text matches (the last one ends selected) and scrolls
    // the list so that row stands third from the top.
    static void selectMatching(QListWidget* list, const QString& text);
    termOptionsWin::Panes m_panes;
    QString m_font = QStringLiteral("System");
    double m_size = 14;
    bool m_bold = false, m_italic = false;
};
