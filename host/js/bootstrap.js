// Installed by the host at document start in the top frame of every page of
// the program's own origin, before any page script. It defines the read-only
// global `window.__HOST_INTERNALS__`: the IPC bridge (invoke), the event bridge and the
// window label. The host replaces `__HOST_INIT__` with a JSON object
// {token, label, handler} before injecting the script.
(function (init) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__HOST_INTERNALS__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[init.handler];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const token = init.token;
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s);
  }

  const isView = ArrayBuffer.isView;

  // Each page starts its call and listener ids at points of its own, so that an
  // answer or an event meant for the page before it in this window, handed over just
  // as this one came, finds no call or listener here.
  const firstId = () => 1 + Math.floor(Math.random() * 2 ** 40);

  // Calls waiting for their answer, by id. The host answers a call by calling
  // `__answer` with its id, as it delivers events; the script message itself comes
  // back empty, but for a message the host cannot take as a call (not JSON, nested
  // too deep, ...), whose refusal is its reply.
  const calls = new Map();
  let nextCall = firstId();

  function settle(id, reply) {
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    let r;
    try {
      r = parse(reply);
    } catch (e) {
      call.reject(e);
      return;
    }
    if (r.ok) call.resolve(r.v);
    else call.reject(r.e);
  }

  // Calls a command; resolves with its JSON value, rejects with its error text.
  // The message text is put together from strings: no object ever holds the
  // token, so nothing the page adds to Object.prototype (setters, toJSON) can
  // observe it. Only the page's own arguments go through the serialiser.
  function invoke(cmd, args) {
    if (typeof cmd !== 'string') return Promise.reject('command name must be a string');
    let payload;
    try {
      if (args instanceof ArrayBuffer) {
        payload = ',"b":' + stringify(toBase64(new Uint8Array(args)));
      } else if (isView(args)) {
        payload = ',"b":' + stringify(toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)));
      } else {
        const a = args === undefined ? '{}' : stringify(args);
        payload = typeof a === 'string' ? ',"a":' + a : '';
      }
    } catch (e) {
      return Promise.reject(String(e));
    }
    const id = nextCall++;
    const text = '{"t":' + stringify(token) + ',"i":' + id + ',"c":' + stringify(cmd) + payload + '}';
    return new Promise((resolve, reject) => {
      calls.set(id, { resolve, reject });
      post(text).then(
        (reply) => {
          if (typeof reply === 'string') settle(id, reply);
        },
        (e) => {
          if (calls.delete(id)) reject(e);
        },
      );
    });
  }

  // Event listeners of this page by id.
  const listeners = new Map();
  let nextId = firstId();

  function normaliseTarget(target) {
    if (target === undefined || target === null) return { kind: 'Any' };
    if (typeof target === 'string') return { kind: 'AnyLabel', label: target };
    return target;
  }

  // Listens to `event`; resolves with a function that removes the listener.
  function listen(event, handler, options) {
    const id = nextId++;
    listeners.set(id, handler);
    const target = normaliseTarget(options && options.target);
    return invoke('plugin:event|listen', { event, target, handler: id }).then(
      () => () => unlisten(event, id),
      (e) => {
        listeners.delete(id);
        throw e;
      },
    );
  }

  function once(event, handler, options) {
    let unlistenFn = null;
    let fired = false;
    const p = listen(
      event,
      (e) => {
        if (fired) return;
        fired = true;
        if (unlistenFn) unlistenFn();
        handler(e);
      },
      options,
    );
    return p.then((fn) => {
      unlistenFn = fn;
      if (fired) fn();
      return fn;
    });
  }

  function unlisten(event, id) {
    if (!listeners.delete(id)) return Promise.resolve();
    return invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
  }

  // The host delivers events in batches: a JSON text of [event, [ids], payload] rows.
  function deliver(batch) {
    for (const [event, ids, payload] of parse(batch)) {
      for (const id of ids) {
        const h = listeners.get(id);
        if (!h) continue;
        try {
          h({ event, id, payload });
        } catch (e) {
          console.error(e);
        }
      }
    }
  }

  const api = Object.freeze({
    label: init.label,
    invoke,
    listen,
    once,
    unlisten,
    emit: (event, payload) => invoke('plugin:event|emit', { event, payload }),
    emitTo: (target, event, payload) =>
      invoke('plugin:event|emit_to', { target: normaliseTarget(target), event, payload }),
    __deliver: deliver,
    __answer: settle,
  });
  Object.defineProperty(window, '__HOST_INTERNALS__', {
    value: api,
    writable: false,
    enumerable: false,
    configurable: false,
  });
})(__HOST_INIT__);
