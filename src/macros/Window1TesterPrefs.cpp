// The command macros' preferences: "Macro1Button".."Macro32Button" (default
// RadioMacros::DefaultLabel, which fits the radio's record)
// and "Macro1Command".."Macro32Command" (default empty), in this order in the file; the
// main window reads and writes them with its other preferences.

#include "app/EasyPrefs.h"
#include "macros/RadioMacros.h"
#include "mainwindow/Window1.h"

namespace {
constexpr int MacroCount = 32;

QString buttonKey(int n) {
    return QStringLiteral("Macro%1Button").arg(n);
}
QString commandKey(int n) {
    return QStringLiteral("Macro%1Command").arg(n);
}
QString defaultLabel(int n) {
    return RadioMacros::DefaultLabel(n);
}
} // namespace

void Window1::LoadCommandMacros() {
    mCommandMacroButtonText.clear();
    mCommandMacroCommandText.clear();
    for (int n = 1; n <= MacroCount; ++n)
        mCommandMacroButtonText.append(
            RadioMacros::LabelFromPrefs(n, EasyPrefs::GetPrefString(buttonKey(n), defaultLabel(n))));
    for (int n = 1; n <= MacroCount; ++n)
        mCommandMacroCommandText.append(EasyPrefs::GetPrefString(commandKey(n), QString()));
    for (int i = 0; i < CommandMacroButton.size() && i < mCommandMacroButtonText.size(); ++i)
        CommandMacroButton[i]->setText(RadioMacros::ButtonCaption(mCommandMacroButtonText.at(i)));
}

void Window1::StoreCommandMacros() {
    for (int n = 1; n <= MacroCount; ++n)
        EasyPrefs::SetPrefString(buttonKey(n), n - 1 < mCommandMacroButtonText.size()
                                                   ? mCommandMacroButtonText.at(n - 1)
                                                   : defaultLabel(n));
    for (int n = 1; n <= MacroCount; ++n)
        EasyPrefs::SetPrefString(commandKey(n), n - 1 < mCommandMacroCommandText.size()
                                                    ? mCommandMacroCommandText.at(n - 1)
                                                    : QString());
}
