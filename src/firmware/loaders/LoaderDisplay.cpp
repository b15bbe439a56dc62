/*
 * Keeps a plain pointer to the installed display, without owning it, and otherwise lends one
 * static holder.
 */
#include "firmware/loaders/LoaderDisplay.h"

namespace {
LoaderDisplay* g_display = nullptr;
LoaderLabels& holder() {
    static LoaderLabels labels;
    return labels;
}
} // namespace

LoaderDisplay& LoaderDisplay::Get() {
    return g_display ? *g_display : holder();
}

void LoaderDisplay::Install(LoaderDisplay* display) {
    g_display = display;
}
