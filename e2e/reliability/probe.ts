// What the suite reads inside the page, the same in both engines: live timers, live event listeners and
// open WebSockets counted from the moment the probe is installed (so growth between two readings shows a
// leak, whatever the page held before), uncaught errors and unhandled rejections, and the DOM's size.
// Installed after the page has loaded, as WebDriver has no hook before the page's own scripts.

/** One reading of the probe. */
export type ProbeReading = {
  installed: boolean;
  timers: number;
  listeners: number;
  openSockets: number;
  domNodes: number;
  errors: string[];
  path: string;
};

/** Function body: installs the probe once per document; returns nothing. */
export const INSTALL_PROBE = String.raw`
if (window.__probe) return;
const probe = { timers: new Set(), listeners: 0, sockets: new Set(), errors: [] };
window.__probe = probe;
const { setTimeout: setT, clearTimeout: clearT, setInterval: setI, clearInterval: clearI } = window;
window.setTimeout = function (callback, ms, ...rest) {
  const id = setT.call(window, (...args) => {
    probe.timers.delete(id);
    if (typeof callback === 'function') callback(...args);
  }, ms, ...rest);
  probe.timers.add(id);
  return id;
};
window.clearTimeout = function (id) { probe.timers.delete(id); return clearT.call(window, id); };
window.setInterval = function (...args) { const id = setI.apply(window, args); probe.timers.add(id); return id; };
window.clearInterval = function (id) { probe.timers.delete(id); return clearI.call(window, id); };
const registered = new WeakMap();
const ids = new WeakMap();
let nextId = 1;
const keyOf = (type, listener, options) => {
  if (!ids.has(listener)) ids.set(listener, nextId++);
  const capture = typeof options === 'boolean' ? options : !!(options && options.capture);
  return type + '|' + capture + '|' + ids.get(listener);
};
const { addEventListener: add, removeEventListener: remove } = EventTarget.prototype;
EventTarget.prototype.addEventListener = function (type, listener, options) {
  if (listener && (typeof listener === 'function' || typeof listener === 'object')) {
    let keys = registered.get(this);
    if (!keys) registered.set(this, (keys = new Set()));
    const key = keyOf(type, listener, options);
    if (!keys.has(key)) { keys.add(key); probe.listeners++; }
    if (options && typeof options === 'object' && options.once) {
      add.call(this, type, () => { if (keys.delete(key)) probe.listeners--; }, { once: true, capture: !!options.capture });
    }
  }
  return add.call(this, type, listener, options);
};
EventTarget.prototype.removeEventListener = function (type, listener, options) {
  const keys = listener ? registered.get(this) : undefined;
  if (keys && keys.delete(keyOf(type, listener, options))) probe.listeners--;
  return remove.call(this, type, listener, options);
};
const NativeSocket = window.WebSocket;
window.WebSocket = class extends NativeSocket {
  constructor(...args) { super(...args); probe.sockets.add(this); }
};
// Only plain characters: WebDriver fails on some that a hostile backend's texts could bring along.
const keep = (text) => { if (probe.errors.length < 50) probe.errors.push(String(text).slice(0, 500).replace(/[^\x20-\x7e\u00a0-\ud7ff\ue000-\ufffd]/g, '?')); };
add.call(window, 'error', (event) => keep('error: ' + (event.error && event.error.stack || event.message)));
add.call(window, 'unhandledrejection', (event) => keep('unhandled rejection: ' + (event.reason && event.reason.stack || event.reason)));
`;

/** Function body: the probe's reading (with `installed` false when the document has none, as after a reload). */
export const READ_PROBE = String.raw`
const probe = window.__probe;
const domNodes = document.getElementsByTagName('*').length;
if (!probe) return { installed: false, timers: 0, listeners: 0, openSockets: 0, domNodes, errors: [], path: location.pathname };
let openSockets = 0;
for (const socket of probe.sockets) {
  if (socket.readyState === WebSocket.CLOSED) probe.sockets.delete(socket);
  else if (socket.readyState === WebSocket.OPEN) openSockets++;
}
return { installed: true, timers: probe.timers.size, listeners: probe.listeners, openSockets, domNodes, errors: probe.errors.slice(), path: location.pathname };
`;
