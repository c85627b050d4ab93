/*
 * Releases page-held objects by number; the handler refers to the dispatcher's resource table,
 * which must outlive it.
 */
#include "services/resources.hpp"

#include <string>

namespace quorin::services {

void registerResourcesService(bridge::Dispatcher& dispatcher) {
    dispatcher.addServiceCommand("resources", "close", [&resources = dispatcher.resources()](const bridge::Call& call) {
        const auto rid = call.args().find("rid");
        // The order matters: the end check guards the dereference, and the type check keeps
        // negative or fractional numbers from get.
        if (rid == call.args().end() || !rid->is_number_unsigned() ||
            !resources.close(rid->get<bridge::ResourceTable::Rid>())) {
            call.reply().reject("plugin:resources|close: no resource " + (rid == call.args().end() ? "given" : rid->dump()));
            return;
        }
        call.reply().resolve();
    });
}

}  // namespace quorin::services
