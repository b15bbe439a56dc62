// The terminal memory editor, the terminal options dialog and its font panel.

#include "terminal/TerminalTools.h"

#include "app/HelpEngine.h"
#include "terminal/IdleTimeout.h"
#include "terminal/Terminal.h"
#include "terminal/TextEditAids.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <limits>

namespace {
// The one window of each kind, or null. The open() functions set these and the destructors clear
// them; since the windows delete themselves on closing, a pointer kept elsewhere would dangle.
CommandMacroWin* g_editor = nullptr;
termOptionsWin* g_options = nullptr;
FontPanel* g_fontPanel = nullptr;

// Default handling is off because a QDialog otherwise lets Enter in a text field click one of its
// buttons. The height of 20 is provisional: each constructor calls EnlargeToolButtons once its
// buttons exist.
QPushButton* makeButton(QWidget* parent, const QString& caption, int left, int top, int width) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setGeometry(left, top, width, 20);
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(left, top, width, height);
    return l;
}

void bringForward(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}
} // namespace

// Left, top and width stay, so a button grows downwards by 5 from the layout's 20. Only buttons
// that already exist are reached, so a button made after this call would stay at 20.
void EnlargeToolButtons(QWidget* window) {
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        const QRect g = b->geometry();
        b->setGeometry(g.left(), g.top(), g.width(), 25);
    }
}

// ---- Terminal memory editor -------------------------------------------------------

CommandMacroWin* CommandMacroWin::instance() {
    return g_editor;
}

CommandMacroWin* CommandMacroWin::open(QWidget* parent, const Memories& memories, const QString& title,
                                       SaveHandler onSave) {
    // With an editor open, the new memories, title and onSave are all ignored: Save still goes to
    // the handler of the call that created the window.
    if (g_editor) {
        bringForward(g_editor);
        return g_editor;
    }
    g_editor = new CommandMacroWin(parent, memories, std::move(onSave));
    g_editor->setWindowTitle(title);
    g_editor->Label1->setText(title);
    bringForward(g_editor);
    return g_editor;
}

CommandMacroWin::CommandMacroWin(QWidget* parent, const Memories& memories, SaveHandler onSave)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint),
      m_memories(memories), m_onSave(std::move(onSave)) {
    setObjectName(QStringLiteral("CommandMacroWin"));
    // Closing destroys the window, and the destructor then clears g_editor, which lets a later
    // open() load fresh memories.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(594, 527);

    makeLabel(this, QStringLiteral("Button Label"), 20, 14, 89, 20);
    makeLabel(this, QStringLiteral("Text to Send"), 129, 14, 124, 20);
    TextEditAids::Options labelOptions;
    labelOptions.selectAllNeedsText = true;
    // Rows 0 to 9 have their tops at 39 to 291 and rows 10 to 15 at 318 to 458, so the last row
    // ends at 480, above the buttons at 492.
    for (int i = 0; i < 16; ++i) {
        // Rows follow at 28 pixels; row 10 stands one pixel closer to row 9.
        const int top = i < 10 ? 39 + 28 * i : 38 + 28 * i;
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("MacroField%1").arg(i));
        field->setGeometry(20, top, 80, 22);
        // Must precede setText: a QLineEdit holds 32767 characters by default and cuts longer
        // text, and Save would then hand back the shortened label.
        field->setMaxLength(std::numeric_limits<int>::max());
        // A list shorter than 16 leaves the remaining rows empty instead of reading past its end.
        field->setText(i < memories.labels.size() ? memories.labels.at(i) : QString());
        TextEditAids::Attach(field, labelOptions);
        auto* command = new QLineEdit(this);
        command->setObjectName(QStringLiteral("MacroCommand%1").arg(i));
        command->setGeometry(129, top, 445, 22);
        command->setMaxLength(std::numeric_limits<int>::max()); // any length of text
        command->setText(i < memories.texts.size() ? memories.texts.at(i) : QString());
        TextEditAids::Attach(command);
        // The position in these vectors is the memory's index; PushButton1_Action reads them back
        // by it.
        MacroField.append(field);
        MacroCommand.append(command);
    }
    PushButton1 = makeButton(this, QStringLiteral("Save"), 382, 492, 90);
    PushButton2 = makeButton(this, QStringLiteral("Cancel"), 484, 492, 90);
    Label1 = makeLabel(this, QString(), 382, 13, 192, 20);
    QFont big = Label1->font();
    big.setPointSize(16);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);
    connect(PushButton1, &QPushButton::clicked, this, &CommandMacroWin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &CommandMacroWin::PushButton2_Action);
    EnlargeToolButtons(this);
    MacroField.first()->setFocus();
    MacroField.first()->selectAll();
}

CommandMacroWin::~CommandMacroWin() {
    // The check lets only the registered window clear the pointer.
    if (g_editor == this)
        g_editor = nullptr;
}

// Hands back 16 labels and 16 texts even if fewer were loaded, with rows left blank as empty
// strings. Nothing typed reaches the opener before this.
void CommandMacroWin::PushButton1_Action() {
    Memories m;
    m.editmode = m_memories.editmode; // the set it loaded, whatever the tab shows now
    for (int i = 0; i < 16; ++i) {
        m.labels << MacroField.at(i)->text();
        m.texts << MacroCommand.at(i)->text();
    }
    // Calling an empty std::function would throw, so an editor opened without a handler just
    // closes.
    if (m_onSave)
        m_onSave(m);
    close();
}

void CommandMacroWin::PushButton2_Action() {
    // The handler is not called, so the edits vanish with the window.
    close();
}

// ---- Terminal options dialog ------------------------------------------------------

termOptionsWin* termOptionsWin::instance() {
    return g_options;
}

termOptionsWin* termOptionsWin::open(QWidget* parent, const Panes& panes) {
    // The panes count only when the dialog is created; a later call with others just raises the
    // existing one.
    if (!g_options)
        g_options = new termOptionsWin(parent, panes);
    bringForward(g_options);
    return g_options;
}

// The window flags ask for a title bar without a close button, which leaves "Close" and Escape as
// the dialog's own ways out.
termOptionsWin::termOptionsWin(QWidget* parent, const Panes& panes)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_panes(panes) {
    setObjectName(QStringLiteral("termOptionsWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Terminal Options"));
    setFixedSize(370, 179);
    makeLabel(this, QStringLiteral("Idle timeout milliseconds:"), 95, 34, 174, 20);
    timeoutText = new QLineEdit(this);
    timeoutText->setObjectName(QStringLiteral("timeoutText"));
    timeoutText->setGeometry(270, 34, 80, 22);
    timeoutText->setAlignment(Qt::AlignRight);
    TextEditAids::Attach(timeoutText);
    PushButton1 = makeButton(this, QStringLiteral("Font..."), 270, 79, 80);
    PushButton2 = makeButton(this, QStringLiteral("Close"), 270, 139, 80);
    PushButton3 = makeButton(this, QStringLiteral("Help"), 178, 139, 80);
    connect(PushButton1, &QPushButton::clicked, this, &termOptionsWin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &termOptionsWin::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &termOptionsWin::PushButton3_Action);
    EnlargeToolButtons(this);
    // The stored timeout is read once, here; a change made elsewhere while the dialog is open does
    // not show, and "Close" overwrites it.
    timeoutText->setText(IdleTimeout::Format(Terminal::m_dwIdleTimeout));
    timeoutText->setFocus();
    timeoutText->selectAll();
}

termOptionsWin::~termOptionsWin() {
    if (g_options == this)
        g_options = nullptr;
}

void termOptionsWin::PushButton1_Action() {
    // This dialog becomes the parent of a newly made panel, so destroying the dialog also destroys
    // an open panel, along with any choice not yet confirmed by OK.
    FontPanel::open(this, m_panes);
}

void termOptionsWin::PushButton2_Action() {
    // The field is read before close(), and this is the dialog's only write to the timeout: typing
    // alone changes nothing.
    Terminal::m_dwIdleTimeout = IdleTimeout::Parse(timeoutText->text());
    close();
}

void termOptionsWin::PushButton3_Action() {
    // With a hook set, the help viewer is bypassed entirely.
    if (HelpHook)
        HelpHook(QStringLiteral("TerminalOptions.htm"));
    else
        HelpEngine::RunPage(QStringLiteral("TerminalOptions.htm"));
}

void termOptionsWin::reject() {
    // The base class would dismiss the dialog without storing the timeout; going through the
    // "Close" action makes Escape keep what was typed.
    PushButton2_Action();
}

// Does not call the base version, because QDialog::closeEvent calls reject() on a visible dialog.
// Here reject() stores the timeout and calls close() again, so any plain close would store as
// well.
void termOptionsWin::closeEvent(QCloseEvent* e) {
    // Only "Close" stores: quitting with the dialog open keeps the value stored last.
    e->accept();
}

// ---- Terminal font panel ----------------------------------------------------------

FontPanel* FontPanel::instance() {
    return g_fontPanel;
}

const QStringList& FontPanel::Sizes() {
    // "13" has to stay in the list: the Default button and the fallback for a pane without a point
    // size both select that row by its text.
    static const QStringList sizes = {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"),
                                      QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                                      QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                                      QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"),
                                      QStringLiteral("26"), QStringLiteral("28"), QStringLiteral("36"),
                                      QStringLiteral("48"), QStringLiteral("72")};
    return sizes;
}

const QStringList& FontPanel::Styles() {
    // The order is a code: the row is 1 for bold plus 2 for italic, so Bold Italic is row 3.
    // StyleName, the constructor and StyleList_CellClick depend on it.
    static const QStringList styles = {QStringLiteral("Regular"), QStringLiteral("Bold"),
                                       QStringLiteral("Italic"), QStringLiteral("Bold Italic")};
    return styles;
}

QString FontPanel::StyleName(bool bold, bool italic) {
    return Styles().at((bold ? 1 : 0) + (italic ? 2 : 0));
}

FontPanel* FontPanel::open(QWidget* parent, const termOptionsWin::Panes& panes) {
    // As with the other windows, the panes passed while a panel is open are ignored.
    if (!g_fontPanel)
        g_fontPanel = new FontPanel(parent, panes);
    bringForward(g_fontPanel);
    return g_fontPanel;
}

FontPanel::FontPanel(QWidget* parent, const termOptionsWin::Panes& panes)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint),
      m_panes(panes) {
    setObjectName(QStringLiteral("FontPanel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Font"));
    resize(465, 299);
    auto list = [this](const char* name, int left, int width) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(left, 40, width, 100);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        // Makes the scroll bar count rows instead of pixels, which selectMatching relies on when
        // it sets the bar to a row number.
        l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return l;
    };
    makeLabel(this, QStringLiteral("Font:"), 20, 21, 47, 20);
    FontList = list("FontList", 20, 182);
    makeLabel(this, QStringLiteral("Style:"), 214, 21, 47, 20);
    StyleList = list("StyleList", 214, 100);
    makeLabel(this, QStringLiteral("Size:"), 325, 21, 47, 20);
    SizeList = list("SizeList", 325, 47);
    auto* group = new QLabel(this); // the "Sample" frame
    group->setFrameShape(QFrame::StyledPanel);
    group->setGeometry(62, 178, 350, 88);
    makeLabel(this, QStringLiteral("Sample"), 70, 180, 100, 16);
    SampleField = makeLabel(this, QStringLiteral("AaBbYyZz"), 62, 197, 350, 69);
    SampleField->setAlignment(Qt::AlignCenter);
    PushButton1 = makeButton(this, QStringLiteral("OK"), 388, 40, 65);
    PushButton2 = makeButton(this, QStringLiteral("Cancel"), 388, 74, 65);
    PushButton3 = makeButton(this, QStringLiteral("Default"), 388, 108, 65);
    // itemClicked fires for the user's clicks, not for setCurrentRow. Filling the lists or
    // pressing Default therefore runs none of these handlers, and that code must set the members
    // and refresh the sample itself.
    connect(FontList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { FontList_CellClick(FontList->row(it)); });
    connect(StyleList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { StyleList_CellClick(StyleList->row(it)); });
    connect(SizeList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { SizeList_CellClick(SizeList->row(it)); });
    connect(PushButton1, &QPushButton::clicked, this, &FontPanel::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &FontPanel::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &FontPanel::PushButton3_Action);

    // Opening: the lists, then the sample from the receive pane.
    EnlargeToolButtons(this);
    FontList->addItem(QStringLiteral("System"));
    FontList->addItems(FontFamiliesHook ? FontFamiliesHook() : QFontDatabase::families());
    StyleList->addItems(Styles());
    SizeList->addItems(Sizes());
    // The receive pane alone supplies the starting look, even if the transmit pane differs;
    // without it the panel's own font is used.
    const QFont pane = m_panes.output ? m_panes.output->font() : font();
    m_bold = pane.bold();
    m_italic = pane.italic();
    // pointSizeF() is -1 for a font sized in pixels. That becomes 0 here, and the test below turns
    // it into 13.
    m_size = qMax(0.0, pane.pointSizeF());
    m_font = pane.family();
    // A family missing from the list selects no row, but m_font keeps it, so OK without a click
    // does not change the family.
    selectMatching(FontList, m_font);
    if (m_size == 0)
        m_size = 13;
    // A whole size is written without a decimal point; a fractional one matches no row.
    selectMatching(SizeList, QString::number(m_size));
    const int style = (m_bold ? 1 : 0) + (m_italic ? 2 : 0);
    StyleList->setCurrentRow(style);
    // Written on opening, before any choice: it names the style of the font just read, so Cancel
    // has nothing to restore.
    Terminal::m_termStyle = Styles().at(style);
    showSample();
}

FontPanel::~FontPanel() {
    if (g_fontPanel == this)
        g_fontPanel = nullptr;
}

void FontPanel::selectMatching(QListWidget* list, const QString& text) {
    // Lays the rows out now, because before the list is shown its scroll bar has no range yet and
    // would clamp the value set below to 0.
    list->doItemsLayout();
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().compare(text, Qt::CaseInsensitive) != 0)
            continue;
        list->setCurrentRow(row);
        // Row 5 gives 3, so rows 3 and 4 stand above it; rows 0 to 2 give 0. Near the end of the
        // list the bar stops at its maximum.
        list->verticalScrollBar()->setValue(qMax(0, row - 2));
    }
}

void FontPanel::showSample() {
    // Starts from the label's own font so that attributes the panel does not offer stay as they
    // are.
    QFont f = SampleField->font();
    f.setFamily(m_font);
    // Qt accepts only point sizes above zero, hence the fallback.
    f.setPointSizeF(m_size > 0 ? m_size : 13);
    f.setBold(m_bold);
    f.setItalic(m_italic);
    SampleField->setFont(f);
}

void FontPanel::FontList_CellClick(int row) {
    // QListWidget::row() gives -1 for an item it does not hold, and the method is public, so the
    // row is checked before item() is used.
    if (row < 0 || row >= FontList->count())
        return;
    m_font = FontList->item(row)->text();
    showSample();
}

void FontPanel::StyleList_CellClick(int row) {
    if (row < 0 || row > 3)
        return;
    // The reverse of StyleName: row 3 sets both flags, row 0 neither.
    m_bold = row == 1 || row == 3;
    m_italic = row == 2 || row == 3;
    showSample();
}

void FontPanel::SizeList_CellClick(int row) {
    if (row < 0 || row >= SizeList->count())
        return;
    const QString text = SizeList->item(row)->text();
    int digits = 0;
    // Takes the leading digits and points only, so a row such as "10.5 pt" would give 10.5.
    while (digits < text.size() && (text.at(digits).isDigit() || text.at(digits) == QLatin1Char('.')))
        ++digits;
    const double v = text.left(digits).toDouble();
    if (v > 0)
        m_size = v;
    showSample();
}

void FontPanel::PushButton1_Action() {
    // This is the only place where the panel changes the panes. Each keeps its own font's other
    // attributes, and a null pane is skipped.
    for (QTextEdit* pane : {m_panes.output, m_panes.input}) {
        if (!pane)
            continue;
        QFont f = pane->font();
        f.setBold(m_bold);
        f.setItalic(m_italic);
        f.setPointSizeF(m_size);
        f.setFamily(m_font);
        pane->setFont(f);
    }
    // Updated together with the panes, so the recorded style matches what they now show.
    Terminal::m_termStyle = StyleName(m_bold, m_italic);
    close();
}

void FontPanel::PushButton2_Action() {
    // Clicks changed only the members and the sample, so there is nothing to undo in the panes.
    close();
}

void FontPanel::PushButton3_Action() {
    // Resets the panel only; the panes follow when OK is pressed. The members are set directly
    // because selecting rows in code does not run the click handlers.
    m_size = 13;
    m_font = QStringLiteral("System");
    m_bold = m_italic = false;
    selectMatching(FontList, m_font);
    selectMatching(SizeList, QStringLiteral("13"));
    // The whole text is compared, so "Regular" matches just row 0, in line with both flags being
    // false.
    selectMatching(StyleList, Styles().first());
    showSample();
}
