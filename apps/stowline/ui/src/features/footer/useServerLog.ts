// The service's log lines as the footer's failure panel shows them: every
// "server-log" event of the window's lifetime, newest last.
import { useRef, useState } from 'react';
import { useHostEvent } from '../../lib/useHostEvent';
import { appendLog, parseServerLog, utcTimestamp, type LogEntry } from './serverLog';

export function useServerLog(): LogEntry[] {
  const [logs, setLogs] = useState<LogEntry[]>([]);
  const nextId = useRef(0);
  useHostEvent<string>('server-log', (e) => {
    const text = String(e.payload);
    console.log('Server log received:', text);
    const { level, message } = parseServerLog(text);
    const entry = { id: nextId.current++, timestamp: utcTimestamp(new Date()), level, message };
    setLogs((list) => appendLog(list, entry));
  });
  return logs;
}
