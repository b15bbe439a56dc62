// Z6 Utility: looks after a Z6 transceiver over its serial line.

#include "app/App.h"
#include "mainwindow/Window1.h"

int main(int argc, char** argv) {
    App app(argc, argv);
    app.Event_Open();
    Window1* w = Window1::instance();
    w->show();
    w->Event_Open();
    return app.exec();
}
