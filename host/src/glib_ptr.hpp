#pragma once

#include <glib-object.h>

#include <memory>

namespace quorin {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Owns a GLib source id and removes the source when reset or destroyed.
class SourceId {
public:
    SourceId() = default;
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    ~SourceId() { reset(); }

    void reset(guint id = 0) noexcept {
        if (id_ != 0) g_source_remove(id_);
        id_ = id;
    }
    // For a source that has just removed itself (its callback returned G_SOURCE_REMOVE).
    void forget() noexcept { id_ = 0; }

private:
    guint id_ = 0;
};

}  // namespace quorin
