#include "bridge/page_script.hpp"

namespace quorin::bridge {

// Calls travel as the JSON text {cmd, args}: WebKit structured-clones a posted object and would
// never call a HostChannel's toJSON. A rejection carries the host's text, not WebKit's Error, as
// the page expects of the bridge. The frame key lives in this closure only: no page function's
// source text shows it.
std::string pageScript(std::string_view frameKey) {
    return "(() => {\n  'use strict';\n  const frameKey = '" + std::string(frameKey) + "';" + R"js(
  if (window.hostBridge) return;
  const handler = window.webkit.messageHandlers.hostBridge;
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
      return handler.postMessage(frameKey + '\n' + wire).then(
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
