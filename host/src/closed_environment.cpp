/*
 * Unsets variables for the whole process, so it must run before other threads read the
 * environment.
 */
#include "closed_environment.hpp"

#include <glib.h>

namespace quorin {

std::vector<std::string> clearVariables(std::span<const ClosedVariable> variables) {
    std::vector<std::string> cleared;
    for (const ClosedVariable& variable : variables) {
        // A variable set to empty text is not null here, so it is cleared too.
        if (g_getenv(variable.name) == nullptr) continue;
        g_unsetenv(variable.name);
        cleared.push_back(std::string("cleared ") + variable.name + " from the environment: it would " + variable.would);
    }
    return cleared;
}

}  // namespace quorin
