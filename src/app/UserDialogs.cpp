#include "app/UserDialogs.h"

#include <cstdio>
#include <map>

namespace UserDialogs {
namespace {
Handler g_handler;
FileHandler g_fileHandler;
int g_lastNotice = 0;
std::map<int, DialogRequest> g_notices; // the notices on screen, by number
} // namespace

void setHandler(Handler handler) {
    g_handler = std::move(handler);
    g_notices.clear(); // the boxes are the handler's: a new one has shown none of them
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

int Notice(const QString& message) {
    DialogRequest r;
    r.kind = DialogRequest::Caution;
    r.message = message;
    r.waits = false;
    r.notice = ++g_lastNotice;
    if (g_handler) // without one nothing is on screen to correct
        g_notices[r.notice] = r;
    ask(r);
    return r.notice;
}

bool ReplaceNotice(int id, const QString& message) {
    const auto it = g_notices.find(id);
    if (it == g_notices.end())
        return false;
    it->second.kind = DialogRequest::Message;
    it->second.message = message;
    const DialogRequest r = it->second; // the handler may close it while it shows this
    ask(r);
    return true;
}

void NoticeClosed(int id) {
    g_notices.erase(id);
}

QStringList NoticesOnScreen() {
    QStringList texts;
    for (const auto& entry : g_notices)
        texts << entry.second.message;
    return texts;
}

void setFileHandler(FileHandler handler) {
    g_fileHandler = std::move(handler);
}

QString chooseFile(const FileRequest& request) {
    return g_fileHandler ? g_fileHandler(request) : QString();
}
} // namespace UserDialogs
