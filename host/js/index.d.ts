// Types of the host's page-side API (index.js). Front ends get them with the
// package; the event names themselves live in index.js only.

/** An event as a listener receives it. */
export interface HostEventMessage<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

/** Removes the listener it was answered for. */
export type UnlistenFn = () => void;

/** A window label, every window, every window of one label, or one window. */
export type EventTarget =
  | string
  | { kind: 'Any' }
  | { kind: 'AnyLabel'; label: string }
  | { kind: 'Window'; label: string };

export interface ListenOptions {
  target?: EventTarget;
}

export type EventHandler<T> = (e: HostEventMessage<T>) => void;

// ---- core ----

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
export const core: { invoke: typeof invoke };

// ---- keys ----

/** Whether a key event is Tab or Shift+Tab (which an X server may send with the key "Unidentified"). */
export function isTabKey(event: { key: string; code: string }): boolean;
/** Focuses `element` as Tab does: with its focus ring, whatever moved the focus before. */
export function focusAsByTab(element: HTMLElement): void;

// ---- events ----

/** Names of the events the host emits for windows. */
export const HostEvent: Readonly<{
  WINDOW_RESIZED: string;
  WINDOW_MOVED: string;
  WINDOW_CLOSE_REQUESTED: string;
  WINDOW_DESTROYED: string;
  WINDOW_FOCUS: string;
  WINDOW_BLUR: string;
  WINDOW_SCALE_FACTOR_CHANGED: string;
  WINDOW_CREATED: string;
  WEBVIEW_CREATED: string;
  WEBVIEW_ERROR: string;
}>;

export function listen<T = unknown>(name: string, handler: EventHandler<T>, options?: ListenOptions): Promise<UnlistenFn>;
export function once<T = unknown>(name: string, handler: EventHandler<T>, options?: ListenOptions): Promise<UnlistenFn>;
export function logFailedSubscription(subscription: Promise<UnlistenFn>, what: string): Promise<UnlistenFn>;
export function emit(name: string, payload?: unknown): Promise<void>;
export function emitTo(target: EventTarget, name: string, payload?: unknown): Promise<void>;

export const event: {
  listen: typeof listen;
  once: typeof once;
  emit: typeof emit;
  emitTo: typeof emitTo;
  logFailedSubscription: typeof logFailedSubscription;
  HostEvent: typeof HostEvent;
};

// ---- windows ----

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export class Window {
  constructor(label: string);
  readonly label: string;
  listen<T = unknown>(name: string, handler: EventHandler<T>): Promise<UnlistenFn>;
  once<T = unknown>(name: string, handler: EventHandler<T>): Promise<UnlistenFn>;
  emit(name: string, payload?: unknown): Promise<void>;
  emitTo(target: EventTarget, name: string, payload?: unknown): Promise<void>;
  onResized(handler: EventHandler<PhysicalSize>): Promise<UnlistenFn>;
  onMoved(handler: EventHandler<PhysicalPosition>): Promise<UnlistenFn>;
  onFocusChanged(handler: EventHandler<boolean>): Promise<UnlistenFn>;
  onCloseRequested(handler: EventHandler<null>): Promise<UnlistenFn>;
  isMaximized(): Promise<boolean>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  show(): Promise<void>;
  hide(): Promise<void>;
  close(): Promise<void>;
  setFocus(): Promise<void>;
  startDragging(): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  outerSize(): Promise<PhysicalSize>;
  innerSize(): Promise<PhysicalSize>;
  scaleFactor(): Promise<number>;
  setSize(size: { type?: 'Logical' | 'Physical'; width: number; height: number }): Promise<void>;
}

export function getCurrentWindow(): Window;
export const window: { Window: typeof Window; getCurrentWindow: typeof getCurrentWindow };

// ---- windows created at run time ----

/** What a new window is made with; `url` is an application path. */
export interface WebviewWindowOptions {
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  [option: string]: unknown;
}

export class WebviewWindow extends Window {
  /** The outcome arrives as HostEvent.WEBVIEW_CREATED or HostEvent.WEBVIEW_ERROR (the error text). */
  constructor(label: string, options?: WebviewWindowOptions);
  static getByLabel(label: string): WebviewWindow;
}

export function getCurrentWebviewWindow(): WebviewWindow;
export const webviewWindow: {
  WebviewWindow: typeof WebviewWindow;
  getCurrentWebviewWindow: typeof getCurrentWebviewWindow;
};
