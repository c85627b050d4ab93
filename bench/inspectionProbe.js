// Runs in the page before the UI (plain script, so no build helper leaks in). Notes when each
// "image_datas" frame arrives (a listener added in the constructor runs before the UI's own) and, on
// every animation frame, whether every camera picture on screen is from that batch or a later one:
// the UI stamps each picture URL with the time its batch arrived.
(() => {
  const probe = { latencies: [], superseded: 0, longTasks: [] };
  window.__probe = probe;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) probe.longTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });

  // [type, payload] with the type as a MessagePack text of 11 bytes.
  const head = [0x92, 0xab, ...new TextEncoder().encode('image_datas')];
  const isImageDatas = (data) =>
    data instanceof ArrayBuffer && data.byteLength > head.length && head.every((byte, i) => new Uint8Array(data, i, 1)[0] === byte);

  let pending = [];
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      super(url, protocols);
      this.addEventListener('message', (event) => {
        if (isImageDatas(event.data)) pending.push({ at: performance.now(), wall: Date.now() });
      });
    }
  };

  const stampOf = (img) => Number(new URL(img.src).searchParams.get('ts'));
  const frame = () => {
    if (pending.length > 0) {
      const pictures = [...document.querySelectorAll('img.picture')].filter((img) => img.src.includes('/frame/'));
      const oldest = pictures.length > 0 ? Math.min(...pictures.map(stampOf)) : 0;
      const shown = pending.filter((p) => p.wall <= oldest);
      if (shown.length > 0) {
        pending = pending.filter((p) => p.wall > oldest);
        probe.superseded += shown.length - 1;
        const latest = shown[shown.length - 1];
        requestAnimationFrame((painted) => probe.latencies.push(painted - latest.at));
      }
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
