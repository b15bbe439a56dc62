#pragma once
// "Edit CW Memories": the radio's eight CW message memories (M1-M4 of bank 1 and of bank
// 2) in eight text fields. The opening reads them (CWMemories), Save writes what differs
// from what the radio holds, Cancel (also Escape and the close box) asks before unsaved
// changes are dropped and stops a running transfer (the opening read then closes the
// editor; a Save keeps it open with what was not written). A memory that could not be read
// stays as read and cannot be edited, so it is never overwritten from a partial reading.
// The launcher holds the radio guard for the window's life.

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"
#include "memories/CWMemories.h"

#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QVector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class CWMemoryEdit;

// One memory's field: only characters with a Morse code go in; pasted text is cleansed.
class CWmemfield : public QLineEdit {
    Q_OBJECT
public:
    CWmemfield(int index, CWMemoryEdit* owner, QWidget* parent);
    const int Index;

    // The key filter: true when the key was consumed.
    bool CWmemfield_KeyDown(QKeyEvent* e);
    void pasteCleansed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
};

class CWMemoryEdit : public QDialog {
    Q_OBJECT
public:
    explicit CWMemoryEdit(QWidget* parent = nullptr);
    ~CWMemoryEdit() override;

    void Event_Open();
    void Event_Close();
    bool StartRequest();
    bool SetUIWaitCues(bool enable);
    QString GetMemory(int index) const;
    void readMemories();
    enum class WriteResult { Written, Stopped, TooLong, Failed };
    WriteResult writeMemories();
    void cancelAction();
    void saveAction();
    void HelpButton_Action();
    void SaveButton_Action() { saveAction(); }
    void CancelButton_Action() { cancelAction(); }
    void CWmemfield_TextChange(int index);

    bool opened() const { return m_opened; }
    bool readable(int i) const { return m_readOk.value(i); }

    QVector<QByteArray> m_rgbMorse =
        QVector<QByteArray>(CWMemories::Count, QByteArray(CWMemories::RowSize, '\0'));
    QStringList m_CWmemFieldOriginal = QStringList(CWMemories::Count, QString());
    QStringList m_CWmemField = QStringList(CWMemories::Count, QString());
    bool m_fReading = false, m_fWriting = false, m_fErrorStop = false;

    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QVector<QLabel*> StaticText; // StaticText1 to StaticText10 at 0 to 9
    QVector<CWmemfield*> Fields; // CWmemfield 0 to 7
    QPushButton* HelpButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* DisplayStatus = nullptr;
    QLabel* ProgressWheel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // The opening read or a Save; a cancel asked of it sets m_fErrorStop.
    ToolOperation operation{QStringLiteral("CW memory editor")};

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool blocks() const;
    bool changed() const;
    bool mayDropChanges();
    void closeWindow();
    static void setMainStatus(const QString& text);

    QVector<bool> m_readOk = QVector<bool>(CWMemories::Count, false);
    CWMemories::SaveResult m_saved; // what the last Save left in the radio
    bool m_opened = false, m_closed = false;
    OperationCloser m_closer{this, &operation};
};
