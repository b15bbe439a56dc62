// The Configuration tab's crystal filter button.

#include "filters/FilterConfig.h"
#include "mainwindow/Window1.h"

void Window1::EditFiltersButton_Action() {
    RunRadioTool(QStringLiteral("Crystal filter editor"), [this] {
        // A new window every time: nothing of an earlier opening is kept but the cache.
        FilterConfig editor(this);
        editor.Event_Open();
        ExecDialog(&editor);
        EditFiltersButton->setEnabled(true);
    });
}
