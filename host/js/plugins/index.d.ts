// Types of the page-side functions of the host's plug-ins (index.js).

/** The attribute that makes an element a drag region of its window. */
export const DRAG_REGION_ATTRIBUTE: string;

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
  okLabel?: string;
  cancelLabel?: string;
}

export const dialog: Readonly<{
  /** Resolves with null when cancelled, a path, or a list of paths when `multiple`. */
  open(options?: OpenDialogOptions): Promise<string | string[] | null>;
  save(options?: SaveDialogOptions): Promise<string | null>;
  /** Resolve with true for Ok / Yes. */
  message(message: string, options?: string | MessageDialogOptions): Promise<boolean>;
  ask(message: string, options?: string | MessageDialogOptions): Promise<boolean>;
  confirm(message: string, options?: string | MessageDialogOptions): Promise<boolean>;
}>;

export const opener: Readonly<{
  /** Opens `url` with the desktop's default handler, when the opener scope admits it. */
  openUrl(url: string): Promise<void>;
}>;

export const notification: Readonly<{
  sendNotification(options: string | { title: string; body?: string }): Promise<void>;
}>;

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export const fs: Readonly<{
  exists(path: string): Promise<boolean>;
  readFile(path: string): Promise<Uint8Array>;
  readTextFile(path: string): Promise<string>;
  mkdir(path: string, options?: { recursive?: boolean }): Promise<void>;
  readDir(path: string): Promise<DirEntry[]>;
}>;

export const http: Readonly<{
  /** fetch() performed by the host: only URLs inside the HTTP scope, JSON bodies only. */
  fetch(url: string | URL, init?: { method?: string; body?: string | null }): Promise<Response>;
}>;

export type WebSocketMessage =
  | { type: 'Text'; data: string }
  | { type: 'Binary'; data: number[] }
  | { type: 'Ping' | 'Pong'; data: number[] }
  | { type: 'Close'; data: { code: number; reason: string } | null };

export class WebSocket {
  readonly id: number;
  static connect(url: string, config?: Record<string, unknown>): Promise<WebSocket>;
  addListener(cb: (message: WebSocketMessage) => void): () => boolean;
  send(message: string | Uint8Array | number[] | WebSocketMessage): Promise<void>;
  disconnect(): Promise<void>;
}

export const websocket: Readonly<{ WebSocket: typeof WebSocket }>;
