// The page's only door to the host: IPC commands, host events, the current
// window, windows created at run time, the file dialog and the opener. Tests
// replace this module as a whole.
import {
  emit as hostEmit,
  getCurrentWindow,
  HostEvent,
  invoke as hostInvoke,
  listen as hostListen,
  logFailedSubscription as hostLogFailedSubscription,
  WebviewWindow,
  type HostEventMessage,
  type UnlistenFn,
  type Window,
} from '@korvo/host';
import { dialog, DRAG_REGION_ATTRIBUTE, opener } from '@korvo/host-plugins';

export type { HostEventMessage, UnlistenFn, Window };
export { HostEvent, WebviewWindow };

/** Calls a named command; resolves with its JSON answer, rejects with its error text. */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return hostInvoke<T>(cmd, args);
}

/** Listens to a host event from any window or the native side. */
export function listen<T>(name: string, handler: (e: HostEventMessage<T>) => void): Promise<UnlistenFn> {
  return hostListen<T>(name, handler);
}

/**
 * A subscription that never rejects: a failure is logged with `what` (the
 * event, and its window) and answers a remover that does nothing.
 */
export function logFailedSubscription(subscription: Promise<UnlistenFn>, what: string): Promise<UnlistenFn> {
  return hostLogFailedSubscription(subscription, what);
}

/** Emits a host event to every window. */
export function emit(name: string, payload?: unknown): Promise<void> {
  return hostEmit(name, payload);
}

/** The window that hosts this page. */
export function currentWindow(): Window {
  return getCurrentWindow();
}

/** Opens an address in the system's default handler. */
export function openUrl(url: string): Promise<void> {
  return opener.openUrl(url);
}

/** The host's native open-file dialog. */
export function openFileDialog(options: {
  multiple?: boolean;
  filters?: { name: string; extensions: string[] }[];
}): Promise<string | string[] | null> {
  return dialog.open(options);
}

/** Marks an element as a drag region of its window (spread into its props). */
export const dragRegion = { [DRAG_REGION_ATTRIBUTE]: '' } as Record<string, string>;
