// A host that answers commands from a table and records every call.
import { setHost, type Host } from '../lib/host';

export type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeHost extends Host {
  calls: { command: string; args: Record<string, unknown> }[];
  emitted: { label: string; event: string; payload: unknown }[];
  answers: Record<string, Answer>;
}

/** Installs a fake host; a command without an answer is refused with its name. */
export function installFakeHost(answers: Record<string, Answer> = {}): FakeHost {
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
    listenHere: async () => () => {},
    listenAny: async () => () => {},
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
