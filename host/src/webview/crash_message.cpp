/*
 * Builds the page of message and retry button that stands in for the web view. Nothing is
 * connected or shown here: CrashRecovery adds the page to its stack, connects the button and
 * switches to the page when it gives up.
 */
#include "webview/crash_message.hpp"

#include <memory>

namespace quorin::webview {

namespace {

constexpr const char* kMessage = "Die Bedienoberfläche wurde wiederholt unerwartet beendet.";
constexpr const char* kRetryLabel = "Erneut versuchen";

using AttrList = std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)>;

void scaleText(GtkLabel* label, double scale) {
    AttrList attributes(pango_attr_list_new(), pango_attr_list_unref);
    // The list takes over the attribute and the label takes its own reference to the list, so only
    // the local reference is left to release.
    pango_attr_list_insert(attributes.get(), pango_attr_scale_new(scale));
    gtk_label_set_attributes(label, attributes.get());
}

// Large enough to read on the station's touch screen from arm's length; wraps, so that it never
// makes the window wider than a small screen.
GtkWidget* messageLabel() {
    GtkWidget* label = gtk_label_new(kMessage);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    // Wrapping alone would still let the label ask for the width of the whole sentence.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
    scaleText(GTK_LABEL(label), 2.0);
    return label;
}

GtkWidget* retryButton() {
    GtkWidget* button = gtk_button_new_with_label(kRetryLabel);
    // A button made with a label has that GtkLabel as its direct child; adding an image would
    // break this cast.
    scaleText(GTK_LABEL(gtk_bin_get_child(GTK_BIN(button))), 1.5);
    gtk_widget_set_size_request(button, kMinTouchTarget, kMinTouchTarget);
    // Without this the box would stretch the button across its full width.
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    return button;
}

}  // namespace

CrashMessage makeCrashMessage() {
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 24);
    gtk_widget_set_valign(page, GTK_ALIGN_CENTER);
    GtkWidget* retry = retryButton();
    gtk_container_add(GTK_CONTAINER(page), messageLabel());
    gtk_container_add(GTK_CONTAINER(page), retry);
    return {page, retry};
}

}  // namespace quorin::webview
