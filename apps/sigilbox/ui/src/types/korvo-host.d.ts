// Types of the host's page-side modules (plain JavaScript in host/js).
declare module '@korvo/host' {
  export interface HostEventMessage<T = unknown> {
    event: string;
    id: number;
    payload: T;
  }
  export type EventTarget = string | { kind: 'Any' } | { kind: 'AnyLabel'; label: string } | { kind: 'Window'; label: string };
  export type UnlistenFn = () => void;
  export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  export function listen<T = unknown>(
    name: string,
    handler: (e: HostEventMessage<T>) => void,
    options?: { target?: EventTarget },
  ): Promise<UnlistenFn>;
  export function logFailedSubscription(subscription: Promise<UnlistenFn>, what: string): Promise<UnlistenFn>;
  export function emitTo(target: EventTarget, name: string, payload?: unknown): Promise<void>;
  export class Window {
    constructor(label: string);
    readonly label: string;
    isMaximized(): Promise<boolean>;
    minimize(): Promise<void>;
    toggleMaximize(): Promise<void>;
    close(): Promise<void>;
  }
  export function getCurrentWindow(): Window;
}

declare module '@korvo/host-plugins' {
  export const DRAG_REGION_ATTRIBUTE: string;
  export const dialog: {
    open(options?: {
      multiple?: boolean;
      directory?: boolean;
      filters?: { name: string; extensions: string[] }[];
    }): Promise<string | string[] | null>;
  };
  export const opener: { openUrl(url: string): Promise<void> };
}
