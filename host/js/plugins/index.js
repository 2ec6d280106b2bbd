// Page-side functions of the host's plug-ins as an ES module: dialogs, the
// opener, notifications, the file system, HTTP through the host and WebSocket
// connections the host holds. Each call is a host command
// "plugin:<feature>|<command>" through the `window.__HOST_INTERNALS__` bridge, so the
// window's grants decide whether it runs; a refusal rejects with the host's text.

function host() {
  const h = globalThis.__HOST_INTERNALS__;
  if (!h) throw new Error('the host bridge is missing: this page is not running inside the host');
  return h;
}

function call(feature, command, args = {}) {
  try {
    return host().invoke(`plugin:${feature}|${command}`, args);
  } catch (e) {
    return Promise.reject(String(e.message || e));
  }
}

/** The attribute that makes an element a drag region of its window. */
export const DRAG_REGION_ATTRIBUTE = 'data-host-drag-region';

// ---- dialog ----

function messageBox(buttons) {
  return (message, options = {}) => {
    const o = typeof options === 'string' ? { title: options } : options;
    return call('dialog', 'message', {
      message: String(message),
      title: o.title,
      kind: o.kind,
      okLabel: o.okLabel,
      cancelLabel: o.cancelLabel,
      buttons,
    });
  };
}

export const dialog = Object.freeze({
  /**
   * A file (or folder) chooser. options: {title, multiple, directory, defaultPath,
   * filters: [{name, extensions: ['p12', 'pfx']}]}. Resolves with null when
   * cancelled, a path, or a list of paths when `multiple`.
   */
  open: (options = {}) => call('dialog', 'open', { options }),
  save: (options = {}) => call('dialog', 'save', { options }),
  /** Resolves with true for Ok / Yes. */
  message: messageBox('Ok'),
  ask: messageBox('YesNo'),
  confirm: messageBox('OkCancel'),
});

// ---- opener ----

export const opener = Object.freeze({
  /** Opens `url` with the desktop's default handler, when the opener scope admits it. */
  openUrl: (url) => call('opener', 'open_url', { url: String(url) }),
});

// ---- notification ----

export const notification = Object.freeze({
  /** {title, body} or a title; rejects with "Failed to send notification: ..." when none can be shown. */
  sendNotification: (options) =>
    call('notification', 'notify', { options: typeof options === 'string' ? { title: options } : options }),
});

// ---- file system (absolute paths inside the file-system scope) ----

export const fs = Object.freeze({
  exists: (path) => call('fs', 'exists', { path: String(path) }),
  readFile: (path) => call('fs', 'read_file', { path: String(path) }).then((bytes) => new Uint8Array(bytes)),
  readTextFile: (path) => call('fs', 'read_text_file', { path: String(path) }),
  mkdir: (path, options = {}) => call('fs', 'mkdir', { path: String(path), options }),
  /** [{name, isDirectory, isFile, isSymlink}] */
  readDir: (path) => call('fs', 'read_dir', { path: String(path) }),
});

// ---- HTTP ----

/**
 * fetch() performed by the host: only URLs inside the HTTP scope, JSON bodies
 * only. Resolves with a standard Response once the whole body has arrived.
 */
async function hostFetch(url, init = {}) {
  const body = init.body === undefined || init.body === null ? null : Array.from(new TextEncoder().encode(String(init.body)));
  const rid = await call('http', 'fetch', {
    clientConfig: { method: (init.method || 'GET').toUpperCase(), url: String(url), headers: [], data: body },
  });
  const head = await call('http', 'fetch_send', { rid });
  const parts = [];
  for (;;) {
    const part = await call('http', 'fetch_read_body', { rid: head.rid });
    if (!part || part.length === 0) break;
    parts.push(new Uint8Array(part));
  }
  const noBody = [101, 103, 204, 205, 304].includes(head.status);
  return new Response(noBody ? null : new Blob(parts), {
    status: head.status,
    statusText: head.statusText,
    headers: head.headers,
  });
}

export const http = Object.freeze({ fetch: hostFetch });

// ---- WebSocket ----

// Messages of every connection of this module arrive as `host://channel`
// events aimed at this window; ids are "m1", "m2", ...
const channels = new Map();
let nextChannel = 1;
let relay = null;

function ensureRelay() {
  if (!relay) {
    const h = host();
    relay = h.listen(
      'host://channel',
      (e) => {
        const fn = e.payload && channels.get(e.payload.id);
        if (fn) fn(e.payload.message);
      },
      { target: { kind: 'Window', label: h.label } },
    );
  }
  return relay;
}

export class WebSocket {
  constructor(id, listeners) {
    this.id = id;
    this.listeners = listeners;
  }

  /** Connects; every message reaches the listeners as {type, data}. */
  static async connect(url, config) {
    await ensureRelay();
    const listeners = new Set();
    const channel = `m${nextChannel++}`;
    channels.set(channel, (message) => listeners.forEach((l) => l(message)));
    try {
      const id = await call('websocket', 'connect', { url: String(url), onMessage: `__CHANNEL__:${channel}`, config });
      return new WebSocket(id, listeners);
    } catch (e) {
      channels.delete(channel);
      throw e;
    }
  }

  addListener(cb) {
    this.listeners.add(cb);
    return () => this.listeners.delete(cb);
  }

  /** A text, bytes, or {type: 'Text'|'Binary'|'Ping'|'Pong'|'Close', data}. */
  send(message) {
    let m = message;
    if (typeof message === 'string') m = { type: 'Text', data: message };
    else if (message instanceof Uint8Array || Array.isArray(message)) m = { type: 'Binary', data: Array.from(message) };
    return call('websocket', 'send', { id: this.id, message: m });
  }

  disconnect() {
    return this.send({ type: 'Close', data: { code: 1000, reason: 'Disconnected by client' } });
  }
}

export const websocket = Object.freeze({ WebSocket });
