// The page's one way to the native side: commands, events, the current window,
// the file dialog and the opener. Tests put a fake in its place with setHost.
import * as core from '@korvo/host';
import { dialog, opener, DRAG_REGION_ATTRIBUTE } from '@korvo/host-plugins';

export type Unlisten = () => void;

export interface FileDialogOptions {
  multiple: false;
  directory: false;
  filters?: readonly { name: string; extensions: readonly string[] }[];
}

export interface HostWindow {
  readonly label: string;
  isMaximized(): Promise<boolean>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
}

export interface Host {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Events aimed at this window only. */
  listenHere<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  /** Events of any target. */
  listenAny<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
  currentWindow(): HostWindow;
  openFile(options: FileDialogOptions): Promise<string | null>;
  openUrl(url: string): Promise<void>;
}

const realHost: Host = {
  invoke: (command, args) => core.invoke(command, args ?? {}),
  // A subscription that fails is logged with its event and never rejects, so
  // one failed subscription neither stops the next nor goes unhandled.
  listenHere: (event, handler) =>
    core.logFailedSubscription(
      core.listen(event, (e) => handler(e.payload as never), {
        target: { kind: 'Window', label: core.getCurrentWindow().label },
      }),
      `"${event}" of this window`,
    ),
  listenAny: (event, handler) =>
    core.logFailedSubscription(
      core.listen(event, (e) => handler(e.payload as never), { target: { kind: 'Any' } }),
      `"${event}"`,
    ),
  emitTo: (label, event, payload) => core.emitTo(label, event, payload),
  currentWindow: () => core.getCurrentWindow(),
  openFile: async (options) => {
    const answer = await dialog.open({
      ...options,
      filters: options.filters?.map((f) => ({ name: f.name, extensions: [...f.extensions] })),
    });
    return typeof answer === 'string' ? answer : null;
  },
  openUrl: (url) => opener.openUrl(url),
};

let current: Host = realHost;

export function host(): Host {
  return current;
}

/** Replaces the host (tests); returns the previous one. */
export function setHost(next: Host): Host {
  const previous = current;
  current = next;
  return previous;
}

export const dragRegionAttribute = DRAG_REGION_ATTRIBUTE;

/** Sent to a window whenever its size changes. */
export const windowResizedEvent = core.HostEvent.WINDOW_RESIZED;
