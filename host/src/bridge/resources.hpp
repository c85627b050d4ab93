#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace quorin::bridge {

// Host-side objects that the page holds by a number (`rid`), such as a pending update. The page
// releases one with "plugin:resources|close", which also stops what the resource has under way
// (its `onClose`). Main thread only.
class ResourceTable {
public:
    using Rid = std::uint32_t;

    // Keeps `resource` and returns its new number (from 1); `onClose` runs when it is closed.
    template <typename T>
    Rid add(std::shared_ptr<T> resource, std::function<void()> onClose = {}) {
        return addErased(std::move(resource), typeid(T), std::move(onClose));
    }

    // The resource `rid` when it exists and is a T; nullptr otherwise.
    template <typename T>
    std::shared_ptr<T> get(Rid rid) const {
        const auto found = entries_.find(rid);
        if (found == entries_.end() || found->second.type != typeid(T)) return nullptr;
        return std::static_pointer_cast<T>(found->second.object);
    }

    // Runs the resource's `onClose` and drops the table's reference; false when there was no such
    // resource.
    bool close(Rid rid) {
        const auto found = entries_.find(rid);
        if (found == entries_.end()) return false;
        std::function<void()> onClose = std::move(found->second.onClose);
        entries_.erase(found);
        if (onClose) onClose();
        return true;
    }

private:
    struct Entry {
        std::shared_ptr<void> object;
        std::type_index type;
        std::function<void()> onClose;
    };

    Rid addErased(std::shared_ptr<void> object, std::type_index type, std::function<void()> onClose) {
        const Rid rid = nextRid_++;
        entries_.insert_or_assign(rid, Entry{std::move(object), type, std::move(onClose)});
        return rid;
    }

    std::map<Rid, Entry> entries_;
    Rid nextRid_ = 1;
};

}  // namespace quorin::bridge
