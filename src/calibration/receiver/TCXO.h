#pragma once
// The TCXO calibration data form: the oscillator's frequency and its deviation in ppm at
// 19 temperatures from -20 °C to 70 °C, typed in from the printed sheet. The form sends
// nothing to the radio and keeps nothing: OK, Cancel and the close box discard it.

#include <QDialog>
#include <QLineEdit>
#include <QVector>

class QCheckBox;
class QGroupBox;
class QPushButton;

// One ppm field; it knows which temperature row it is.
class FreqDelta : public QLineEdit {
public:
    FreqDelta(int index, QWidget* parent);
    int index() const { return m_index; }

private:
    int m_index;
};

class TCXO : public QDialog {
public:
    explicit TCXO(QWidget* parent = nullptr);

    void HelpButton_Action();
    void OKButton_Action() { reject(); }
    void CancelButton_Action() { reject(); }

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* OscFreq = nullptr;
    QCheckBox* UseDataCheck = nullptr;
    QVector<FreqDelta*> freqDelta; // 19 members, -20 °C + 5 °C x index
    QPushButton *HelpButton = nullptr, *ApplyButton = nullptr, *CancelButton = nullptr, *OKButton = nullptr;
};
