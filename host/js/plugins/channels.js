// Installed by the host's WebSocket plug-in: messages the host sends to a
// page channel arrive as the event `host://channel` {id, message} aimed at the
// window, and go to the channel's callback of the global API.
(function () {
  'use strict';
  const host = window.__HOST_INTERNALS__;
  if (!host) return;
  host.listen(
    'host://channel',
    (e) => {
      const api = window.__HOST__;
      if (api && api.core && e.payload) api.core.runCallback(e.payload.id, e.payload.message);
    },
    { target: { kind: 'Window', label: host.label } },
  ).catch(() => {});
})();
