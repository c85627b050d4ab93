#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>

namespace quorin::bridge {

// Host-side objects that the page holds by a number (`rid`), such as a pending update. The page
// releases one with "plugin:resources|close". Main thread only.
class ResourceTable {
public:
    using Rid = std::uint32_t;

    // Keeps `resource` and returns its new number (from 1).
    template <typename T>
    Rid add(std::shared_ptr<T> resource) {
        return addErased(std::move(resource), typeid(T));
    }

    // The resource `rid` when it exists and is a T; nullptr otherwise.
    template <typename T>
    std::shared_ptr<T> get(Rid rid) const {
        const auto found = entries_.find(rid);
        if (found == entries_.end() || found->second.type != typeid(T)) return nullptr;
        return std::static_pointer_cast<T>(found->second.object);
    }

    // Drops the table's reference; false when there was no such resource.
    bool close(Rid rid) { return entries_.erase(rid) > 0; }

private:
    struct Entry {
        std::shared_ptr<void> object;
        std::type_index type;
    };

    Rid addErased(std::shared_ptr<void> object, std::type_index type) {
        const Rid rid = nextRid_++;
        entries_.insert_or_assign(rid, Entry{std::move(object), type});
        return rid;
    }

    std::map<Rid, Entry> entries_;
    Rid nextRid_ = 1;
};

}  // namespace quorin::bridge
