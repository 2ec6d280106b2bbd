// A host that answers commands from a table and records every call.
import { setHost, type Host } from '../lib/host';

export type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeHost extends Host {
  calls: { command: string; args: Record<string, unknown> }[];
  emitted: { label: string; event: string; payload: unknown }[];
  answers: Record<string, Answer>;
  /** Calls the handlers listening to `event` (on any target or on this window). */
  fire(event: string, payload?: unknown): void;
}

/** Installs a fake host; a command without an answer is refused with its name. */
export function installFakeHost(answers: Record<string, Answer> = {}): FakeHost {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const listen = async <T>(event: string, handler: (payload: T) => void) => {
    const forEvent = listeners.get(event) ?? new Set();
    listeners.set(event, forEvent);
    const h = handler as (payload: unknown) => void;
    forEvent.add(h);
    return () => void forEvent.delete(h);
  };
  const fake: FakeHost = {
    calls: [],
    emitted: [],
    answers,
    async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
      fake.calls.push({ command, args });
      const answer = fake.answers[command];
      if (!answer) throw `Failed: ${command} refused`;
      return (await answer(args)) as T;
    },
    listenHere: listen,
    listenAny: listen,
    fire(event, payload) {
      for (const h of listeners.get(event) ?? []) h(payload);
    },
    async emitTo(label, event, payload) {
      fake.emitted.push({ label, event, payload });
    },
    currentWindow: () => ({
      label: 'test',
      isMaximized: async () => false,
      minimize: async () => {},
      toggleMaximize: async () => {},
      close: async () => {},
    }),
    openFile: async () => null,
    openUrl: async () => {},
  };
  setHost(fake);
  return fake;
}

export const success = (extra: Record<string, unknown> = {}) => ({ status: 'success', ...extra });
export const refusal = (message: string, extra: Record<string, unknown> = {}) => ({ status: 'error', message, ...extra });
