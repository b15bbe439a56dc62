#include "app/UserDialogs.h"

#include <cstdio>

namespace UserDialogs {
namespace {
Handler g_handler;
FileHandler g_fileHandler;
} // namespace

void setHandler(Handler handler) {
    g_handler = std::move(handler);
}

int ask(const DialogRequest& request) {
    if (g_handler)
        return g_handler(request);
    // No window system (core tests without a handler): say it where a person sees it.
    std::fprintf(stderr, "Z6Utility: %s\n", qPrintable(request.message));
    return -1;
}

void MsgBox(const QString& message) {
    DialogRequest r;
    r.kind = DialogRequest::Message;
    r.message = message;
    ask(r);
}

void Notice(const QString& message) {
    DialogRequest r;
    r.kind = DialogRequest::Caution;
    r.message = message;
    r.waits = false;
    ask(r);
}

void setFileHandler(FileHandler handler) {
    g_fileHandler = std::move(handler);
}

QString chooseFile(const FileRequest& request) {
    return g_fileHandler ? g_fileHandler(request) : QString();
}
} // namespace UserDialogs
