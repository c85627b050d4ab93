#pragma once

#include <gtk/gtk.h>

namespace quorin::webview {

// The native page that takes the web view's place once the UI could not be kept alive.
struct CrashMessage {
    GtkWidget* page;   // floating until added to a container
    GtkWidget* retry;  // owned by page
};

// Smallest width and height of the retry button in logical pixels: a gloved finger hits it.
inline constexpr int kMinTouchTarget = 44;

CrashMessage makeCrashMessage();

}  // namespace quorin::webview
