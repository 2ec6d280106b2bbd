// Types of the host's page-side modules (plain JavaScript in host/js).
declare module '@korvo/host' {
  export interface HostEventMessage<T> {
    event: string;
    id: number;
    payload: T;
  }
  export type UnlistenFn = () => void;
  export type EventTarget = string | { kind: 'Any' } | { kind: 'Window'; label: string };

  export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  export function listen<T>(
    name: string,
    handler: (e: HostEventMessage<T>) => void,
    options?: { target?: EventTarget },
  ): Promise<UnlistenFn>;
  export function once<T>(
    name: string,
    handler: (e: HostEventMessage<T>) => void,
    options?: { target?: EventTarget },
  ): Promise<UnlistenFn>;
  export function logFailedSubscription(subscription: Promise<UnlistenFn>, what: string): Promise<UnlistenFn>;
  export function emit(name: string, payload?: unknown): Promise<void>;

  export const HostEvent: {
    readonly WINDOW_RESIZED: string;
    readonly WINDOW_DESTROYED: string;
    readonly WEBVIEW_CREATED: string;
    readonly WEBVIEW_ERROR: string;
  };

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
    listen<T>(name: string, handler: (e: HostEventMessage<T>) => void): Promise<UnlistenFn>;
    once<T>(name: string, handler: (e: HostEventMessage<T>) => void): Promise<UnlistenFn>;
    onResized(handler: (e: HostEventMessage<PhysicalSize>) => void): Promise<UnlistenFn>;
    isMaximized(): Promise<boolean>;
    minimize(): Promise<void>;
    maximize(): Promise<void>;
    unmaximize(): Promise<void>;
    close(): Promise<void>;
    setFocus(): Promise<void>;
    startDragging(): Promise<void>;
    outerPosition(): Promise<PhysicalPosition>;
    outerSize(): Promise<PhysicalSize>;
    scaleFactor(): Promise<number>;
  }
  export function getCurrentWindow(): Window;

  export class WebviewWindow extends Window {
    constructor(label: string, options?: Record<string, unknown>);
  }
}

declare module '@korvo/host-plugins' {
  export const DRAG_REGION_ATTRIBUTE: string;
  export const dialog: {
    open(options?: {
      title?: string;
      multiple?: boolean;
      directory?: boolean;
      defaultPath?: string;
      filters?: { name: string; extensions: string[] }[];
    }): Promise<string | string[] | null>;
  };
  export const opener: {
    openUrl(url: string): Promise<void>;
  };
}
