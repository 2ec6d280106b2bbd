// "server-log" texts as log entries.

export type LogLevel = 'DEBUG' | 'INFO' | 'WARN' | 'ERROR';

export interface LogEntry {
  id: number;
  timestamp: string;
  level: LogLevel;
  message: string;
}

export const MAX_LOG_ENTRIES = 1000;
export const SHOWN_LOG_ENTRIES = 30;

const MARKER = '[SVR_LOG]';
// The marker, white space, a bracketed level word, white space, then the rest of that line.
const LINE = /\[SVR_LOG\]\s+\[(DEBUG|INFO|WARN|ERROR)\]\s*(.*)/;

/** The level and message of one server-log text. */
export function parseServerLog(text: string): { level: LogLevel; message: string } {
  if (!text.includes(MARKER)) return { level: 'INFO', message: text };
  const m = LINE.exec(text);
  if (m) return { level: m[1] as LogLevel, message: m[2] ?? '' };
  const start = text.indexOf(MARKER) + MARKER.length;
  const next = text.indexOf(MARKER, start);
  const part = text.slice(start, next < 0 ? undefined : next).trim();
  return { level: 'DEBUG', message: part === '' ? text : part };
}

/** The UTC time of day as HH:MM:SS. */
export function utcTimestamp(date: Date): string {
  return date.toISOString().slice(11, 19);
}

/** The list with the entry appended, cut to its newest MAX_LOG_ENTRIES. */
export function appendLog(list: readonly LogEntry[], entry: LogEntry): LogEntry[] {
  const next = [...list, entry];
  return next.length > MAX_LOG_ENTRIES ? next.slice(next.length - MAX_LOG_ENTRIES) : next;
}

/** The panel's lines: the newest warnings and errors, oldest first. */
export function panelEntries(list: readonly LogEntry[]): LogEntry[] {
  return list.filter((e) => e.level === 'ERROR' || e.level === 'WARN').slice(-SHOWN_LOG_ENTRIES);
}
