// The host's page-side API as an ES module: IPC commands, events, the current
// window and windows created at run time. It wraps the `window.__HOST_INTERNALS__`
// bridge that the host installs at document start, so a page reaches native
// code only through named commands and host events.

function bridge() {
  // `window` is one of this module's exports, so the global is reached through globalThis.
  const h = globalThis.__HOST_INTERNALS__;
  if (!h) throw new Error('the host bridge is missing: this page is not running inside the host');
  return h;
}

// ---- core ----

/** Calls a command; resolves with its JSON value, rejects with its error text. */
export function invoke(cmd, args = {}) {
  try {
    return bridge().invoke(cmd, args);
  } catch (e) {
    return Promise.reject(String(e.message || e));
  }
}

export const core = { invoke };

// ---- keys ----

// Whether a key event is Tab or Shift+Tab. Shift+Tab typed on an X server is the
// keysym ISO_Left_Tab, which reaches the page with the key "Unidentified": its
// code still names the Tab key.
export function isTabKey(event) {
  return event.key === 'Tab' || event.code === 'Tab';
}

// Moves the focus to `element` as Tab would: the control shows its focus ring.
// The engine draws the ring on a control a script focuses only when the control
// before it had one, so a box opened by a pointer press would otherwise show no
// ring however far Tab went round it.
export function focusAsByTab(element) {
  element.focus({ focusVisible: true });
}

// ---- events ----

import { HostEvent } from './events.js';

export { HostEvent };

// A call of the bridge as a promise: a missing bridge or a call that throws
// rejects like a refused one, so a caller has one kind of failure to handle.
function bridgeCall(member, ...args) {
  try {
    return Promise.resolve(bridge()[member](...args));
  } catch (e) {
    return Promise.reject(String(e.message || e));
  }
}

/**
 * Listens to `name`; resolves with a function that removes the listener.
 * options.target: a window label (string) or {kind: 'Any'} / {kind: 'Window', label}.
 */
export function listen(name, handler, options) {
  return bridgeCall('listen', name, handler, options);
}

/** Like listen, but the listener is removed after its first event. */
export function once(name, handler, options) {
  return bridgeCall('once', name, handler, options);
}

/**
 * A subscription (what listen or once answers) that never rejects: when it
 * fails, the failure is logged with `what` (the event, and the window when it
 * names one) and the answer is a remover that does nothing. Subscriptions
 * made one after another through it all go ahead when an earlier one fails.
 */
export function logFailedSubscription(subscription, what) {
  return subscription.then(
    (unlisten) => unlisten,
    (error) => {
      console.error(`Failed to subscribe to ${what}:`, error);
      return () => {};
    },
  );
}

/** Emits to every window. */
export function emit(name, payload) {
  return bridgeCall('emit', name, payload);
}

/** Emits to the windows of one label (or a target object). */
export function emitTo(target, name, payload) {
  return bridgeCall('emitTo', target, name, payload);
}

export const event = { listen, once, emit, emitTo, logFailedSubscription, HostEvent };

// ---- windows ----

export class Window {
  constructor(label) {
    this.label = label;
  }

  listen(name, handler) {
    return listen(name, handler, { target: { kind: 'Window', label: this.label } });
  }

  once(name, handler) {
    return once(name, handler, { target: { kind: 'Window', label: this.label } });
  }

  emit(name, payload) {
    return emit(name, payload);
  }

  emitTo(target, name, payload) {
    return emitTo(target, name, payload);
  }

  onResized(handler) {
    return this.listen(HostEvent.WINDOW_RESIZED, handler);
  }

  onMoved(handler) {
    return this.listen(HostEvent.WINDOW_MOVED, handler);
  }

  onFocusChanged(handler) {
    return Promise.all([
      this.listen(HostEvent.WINDOW_FOCUS, (e) => handler({ ...e, payload: true })),
      this.listen(HostEvent.WINDOW_BLUR, (e) => handler({ ...e, payload: false })),
    ]).then((fns) => () => fns.forEach((f) => f()));
  }

  onCloseRequested(handler) {
    return this.listen(HostEvent.WINDOW_CLOSE_REQUESTED, handler);
  }

  // Window commands; each names the window it acts on.
  #call(cmd, extra) {
    return invoke(`plugin:window|${cmd}`, { label: this.label, ...extra });
  }
  isMaximized() { return this.#call('is_maximized'); }
  minimize() { return this.#call('minimize'); }
  maximize() { return this.#call('maximize'); }
  unmaximize() { return this.#call('unmaximize'); }
  toggleMaximize() { return this.#call('toggle_maximize'); }
  show() { return this.#call('show'); }
  hide() { return this.#call('hide'); }
  close() { return this.#call('close'); }
  setFocus() { return this.#call('set_focus'); }
  startDragging() { return this.#call('start_dragging'); }
  outerPosition() { return this.#call('outer_position'); }
  outerSize() { return this.#call('outer_size'); }
  innerSize() { return this.#call('inner_size'); }
  scaleFactor() { return this.#call('scale_factor'); }
  setSize(size) { return this.#call('set_size', { value: size }); }
}

export function getCurrentWindow() {
  return new Window(bridge().label);
}

export const window = { Window, getCurrentWindow };

// ---- windows created at run time ----

export class WebviewWindow extends Window {
  #local = new Map();

  /**
   * Asks the host for a new window `label` showing `options.url` (an
   * application path). The outcome arrives as HostEvent.WEBVIEW_CREATED or
   * HostEvent.WEBVIEW_ERROR (payload: the error text) on this object.
   */
  constructor(label, options = {}) {
    super(label);
    if (options.skip) return;
    invoke('plugin:webview|create_webview_window', { options: { ...options, label } }).then(
      () => this.#fire(HostEvent.WEBVIEW_CREATED, null),
      (e) => this.#fire(HostEvent.WEBVIEW_ERROR, e),
    );
  }

  #fire(name, payload) {
    const hs = this.#local.get(name) || [];
    this.#local.delete(name);
    for (const h of hs) h({ event: name, id: 0, payload });
  }

  once(name, handler) {
    if (name === HostEvent.WEBVIEW_CREATED || name === HostEvent.WEBVIEW_ERROR) {
      const hs = this.#local.get(name) || [];
      hs.push(handler);
      this.#local.set(name, hs);
      return Promise.resolve(() => {
        const rest = (this.#local.get(name) || []).filter((h) => h !== handler);
        this.#local.set(name, rest);
      });
    }
    return super.once(name, handler);
  }

  static getByLabel(label) {
    return new WebviewWindow(label, { skip: true });
  }
}

export function getCurrentWebviewWindow() {
  return WebviewWindow.getByLabel(bridge().label);
}

export const webviewWindow = { WebviewWindow, getCurrentWebviewWindow };
