import { describe, expect, test } from 'vitest';
import { appendLog, MAX_LOG_ENTRIES, panelEntries, parseServerLog, utcTimestamp, type LogEntry } from './serverLog';

describe('parseServerLog', () => {
  test.each([
    ['[SVR_LOG] [ERROR] Download failed', 'ERROR', 'Download failed'],
    ['[SVR_LOG]   [WARN]retrying', 'WARN', 'retrying'],
    ['[SVR_LOG] [DEBUG] a  ', 'DEBUG', 'a  '],
    ['prefix [SVR_LOG] [INFO] found later', 'INFO', 'found later'],
    ['[SVR_LOG]\n[INFO]\nnext line', 'INFO', 'next line'],
    ['[SVR_LOG] [INFO] first\nsecond', 'INFO', 'first'],
    ['[SVR_LOG] [INFO] first\rsecond', 'INFO', 'first'],
    ['[SVR_LOG] [INFO] first\u2028second', 'INFO', 'first'],
    ['[SVR_LOG] [INFO] first\u2029second', 'INFO', 'first'],
    ['[SVR_LOG][INFO] x', 'DEBUG', '[INFO] x'],
    ['[SVR_LOG] [info] x', 'DEBUG', '[info] x'],
    ['[SVR_LOG] [TRACE] x [SVR_LOG] more', 'DEBUG', '[TRACE] x'],
    ['[SVR_LOG]', 'DEBUG', '[SVR_LOG]'],
    ['[SVR_LOG]   [SVR_LOG] [x]', 'DEBUG', '[SVR_LOG]   [SVR_LOG] [x]'],
    ['{"type":"status","value":1}', 'INFO', '{"type":"status","value":1}'],
    ['<b>not markup</b>', 'INFO', '<b>not markup</b>'],
  ])('%j gives %s %j', (text, level, message) => {
    expect(parseServerLog(text)).toEqual({ level, message });
  });
});

test.each([
  ['2026-12-14T03:04:05.678Z', '03:04:05'],
  ['2026-12-14T23:59:59.999Z', '23:59:59'],
])('utcTimestamp(%s) is %s', (iso, text) => {
  expect(utcTimestamp(new Date(iso))).toBe(text);
});

const entry = (id: number, level: LogEntry['level'] = 'INFO'): LogEntry => ({
  id,
  timestamp: '00:00:00',
  level,
  message: `m${id}`,
});

test('the 1001st entry drops the first', () => {
  let list: LogEntry[] = [];
  for (let id = 0; id <= MAX_LOG_ENTRIES; ++id) list = appendLog(list, entry(id));
  expect(list).toHaveLength(MAX_LOG_ENTRIES);
  expect(list[0]!.id).toBe(1);
  expect(list.at(-1)!.id).toBe(1000);
});

test('the panel shows the 30 newest warnings and errors, oldest first', () => {
  const list = Array.from({ length: 1000 }, (_, id) =>
    entry(id, id % 25 === 0 ? (id % 50 === 0 ? 'ERROR' : 'WARN') : id % 2 ? 'DEBUG' : 'INFO'),
  );
  const shown = panelEntries(list);
  expect(shown.map((e) => e.id)).toEqual(Array.from({ length: 30 }, (_, i) => 250 + i * 25));
  expect(panelEntries([entry(1), entry(2, 'DEBUG')])).toEqual([]);
});
