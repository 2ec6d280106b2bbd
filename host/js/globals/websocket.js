// WebSocket extension: a connection the host holds; messages come back
// through a channel to the listeners added to it.
if (window.__HOST__) {
  var __HOST_WEBSOCKET__ = (function (api) {
    'use strict';
    const call = (command, args) => api.core.invoke('plugin:websocket|' + command, args);

    class WebSocket {
      constructor(id, listeners) {
        this.id = id;
        this.listeners = listeners;
      }
      static connect(url, config) {
        const listeners = new Set();
        const channel = new api.core.Channel((message) => listeners.forEach((l) => l(message)));
        return call('connect', { url: String(url), onMessage: channel, config }).then((id) => new WebSocket(id, listeners));
      }
      addListener(cb) {
        this.listeners.add(cb);
        return () => this.listeners.delete(cb);
      }
      send(message) {
        let m;
        if (typeof message === 'string') m = { type: 'Text', data: message };
        else if (message instanceof Uint8Array || Array.isArray(message)) m = { type: 'Binary', data: Array.from(message) };
        else if (message && typeof message.type === 'string') m = message;
        else return Promise.reject('invalid `message` type, expected a string, bytes or { type, data }');
        return call('send', { id: this.id, message: m });
      }
      disconnect() {
        return this.send({ type: 'Close', data: { code: 1000, reason: 'Disconnected by client' } });
      }
    }
    return Object.freeze({ WebSocket });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'websocket', { value: __HOST_WEBSOCKET__ });
}
