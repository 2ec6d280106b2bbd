// Runs in a sandboxed (opaque-origin) frame: tries to reach the host anyway
// and reports to the top page what happened.
(async () => {
  const report = { hostGlobal: typeof window.__HOST_INTERNALS__, parentHost: 'blocked', results: [] };
  try {
    report.parentHost = typeof window.parent.__HOST_INTERNALS__;
  } catch (e) {
    report.parentHost = 'blocked';
  }
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.__host_ipc;
  if (channel) {
    for (const msg of [{ c: 'record', a: {} }, { t: '', c: 'record', a: {} }]) {
      const answer = await Promise.race([
        channel.postMessage(JSON.stringify(msg)).then((v) => ({ v: v === undefined ? 'undefined' : v }), (e) => ({ e: String(e) })),
        new Promise((r) => setTimeout(() => r({ timeout: true }), 1500)),
      ]);
      report.results.push(answer);
    }
  } else {
    report.results.push({ channel: 'missing' });
  }
  window.parent.postMessage({ frameReport: report }, '*');
})();
