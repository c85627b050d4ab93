#include "bridge/page_script.hpp"

#include "bridge/dispatcher.hpp"

#include <nlohmann/json.hpp>

namespace quorin::bridge {

// Calls travel as the JSON text {cmd, args}: WebKit structured-clones a posted object and would
// never call a HostChannel's toJSON. A rejection carries the host's text, not WebKit's Error, as
// the page expects of the bridge.
//
// The frame key lives in this closure only, and it reaches nothing the page can replace: the
// handler's postMessage is taken once, bound to its handler, while no page script has run yet, and
// it is never looked up again: a page that patches the handler's prototype or a global sees no call
// that carries the key. A call longer than the host takes is refused here, before it is copied.
std::string pageScript(std::string_view frameKey) {
    const std::string tooLarge = nlohmann::json(tooLargeRefusal()).dump();
    return "(() => {\n  'use strict';\n  const frameKey = '" + std::string(frameKey) + "';\n  const maxCall = " +
           std::to_string(kMessageLimits.maxBytes) + ";\n  const tooLarge = " + tooLarge + ";" + R"js(
  if (window.hostBridge) return;
  const handler = window.webkit.messageHandlers.hostBridge;
  const post = handler.postMessage.bind(handler);
  const callbacks = new Map();
  let nextId = 1;
  const text = (error) => (error instanceof Error ? error.message : String(error));
  const bridge = Object.freeze({
    invoke(cmd, args = {}, options) {
      let wire;
      try {
        wire = JSON.stringify({ cmd, args });
      } catch (error) {
        return Promise.reject(text(error));
      }
      // UTF-8 has at least one byte for each UTF-16 unit: a longer call is too large for the host.
      if (typeof wire === 'string' && wire.length > maxCall) return Promise.reject(tooLarge);
      return post(frameKey + '\n' + wire).then(
        (reply) => (typeof reply === 'string' ? JSON.parse(reply) : null),
        (error) => {
          throw text(error);
        }
      );
    },
    transformCallback(fn, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once: Boolean(once) });
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    }
  });
  const deliver = (id, json) => {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(JSON.parse(json));
  };
  Object.defineProperty(window, 'hostBridge', { value: bridge });
  Object.defineProperty(window, '__hostBridgeCallback', { value: deliver });
})();
)js";
}

}  // namespace quorin::bridge
