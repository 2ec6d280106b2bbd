import { ServiceError } from './serviceError';

/** The line shown under a key file's password when the service refused that password. */
export const WRONG_PASSWORD_TEXT = 'The password is incorrect. Please check your password and try again.';

/**
 * True when a refusal says the password was wrong: its error code says so, or
 * its message speaks of the password. Anything else (service down, unreadable
 * file, unknown profile) is shown as the service's own message.
 */
export function saysPasswordWrong(errorCode: string | undefined, message: string | undefined): boolean {
  if (errorCode !== undefined && /password/i.test(errorCode)) return true;
  return message !== undefined && /password/i.test(message);
}

/** What a refused key file shows: the password line, or the refusal's own message. */
export type KeyFileFailure = { kind: 'password' } | { kind: 'other'; message: string };

export function keyFileFailure(error: unknown): KeyFileFailure {
  const message = error instanceof Error ? error.message : String(error);
  const code = error instanceof ServiceError ? error.errorCode : undefined;
  return saysPasswordWrong(code, message) ? { kind: 'password' } : { kind: 'other', message };
}
